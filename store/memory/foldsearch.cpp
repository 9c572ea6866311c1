// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "foldsearch.h"

#include "alfabe.h"
#include "cp1254.h"

#include <QString>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tevran {

namespace {

// The Turkish letters and the plain letters they are made into, as Windows-1254 bytes.
constexpr std::pair<unsigned char, unsigned char> PlainLetters[] = {
    {0xC7, 'C'}, {0xD0, 'G'}, {0xDD, 'I'}, {0xD6, 'O'}, {0xDE, 'S'}, {0xDC, 'U'},
    {0xE7, 'c'}, {0xF0, 'g'}, {0xFD, 'i'}, {0xF6, 'o'}, {0xFE, 's'}, {0xFC, 'u'},
};

struct PlainTable
{
    std::array<unsigned char, 256> byte{};
    PlainTable()
    {
        for (int b = 0; b < 256; ++b)
            byte[b] = static_cast<unsigned char>(b);
        for (const auto &[turkish, plain] : PlainLetters)
            byte[turkish] = plain;
    }
};

const PlainTable &plainTable()
{
    static const PlainTable t;
    return t;
}

// UUCASE on bytes, and with Letters::Plain the Turkish letters of its capitals made plain. A
// byte whose capital the code page cannot hold (µ, ƒ) folds to itself; the needle maps that
// capital back to the same byte, so the fold stays exact.
struct Fold
{
    std::array<unsigned char, 256> byte{};
    std::array<bool, 256> inImage{};
    const std::array<unsigned char, 256> *plain = nullptr; // null: letters compared exactly

    explicit Fold(Letters letters)
    {
        if (letters == Letters::Plain)
            plain = &plainTable().byte;
        for (int b = 0; b < 256; ++b) {
            const QChar c(cp1254::toUnicode(static_cast<unsigned char>(b)));
            const int upper = cp1254::fromUnicode(UUCASE(QStringView(&c, 1)).front().unicode());
            byte[b] = made(static_cast<unsigned char>(upper < 0 ? b : upper));
            inImage[byte[b]] = true;
        }
    }

    unsigned char made(unsigned char b) const { return plain ? (*plain)[b] : b; }

    // The byte a character of UUCASE(needle) is seen as in a folded line; -1 when no folded
    // line can hold it.
    int needleByte(char16_t upper) const
    {
        int direct = cp1254::fromUnicode(upper);
        if (direct >= 0)
            direct = made(static_cast<unsigned char>(direct));
        if (direct >= 0 && byte[direct] == direct)
            return direct;
        for (int b = 0; b < 256; ++b) {
            if (byte[b] != b)
                continue;
            const QChar c(cp1254::toUnicode(static_cast<unsigned char>(b)));
            if (UUCASE(QStringView(&c, 1)).front().unicode() == upper)
                return b;
        }
        return -1;
    }
};

const Fold &fold(Letters letters = Letters::Exact)
{
    static const Fold exact(Letters::Exact);
    static const Fold plain(Letters::Plain);
    return letters == Letters::Plain ? plain : exact;
}

// The raw bytes that fold to one folded byte; returns how many there are (only four kept).
int preimage(const Fold &f, unsigned char folded, std::array<unsigned char, 4> &bytes)
{
    int count = 0;
    for (int b = 0; b < 256; ++b)
        if (f.byte[b] == folded) {
            if (count < 4)
                bytes[count] = static_cast<unsigned char>(b);
            ++count;
        }
    for (int k = count; k < 4 && count > 0; ++k)
        bytes[k] = bytes[0];
    return count;
}

} // namespace

const std::array<unsigned char, 256> &foldedBytes()
{
    return fold().byte;
}

const std::array<unsigned char, 256> &plainLetterBytes()
{
    return plainTable().byte;
}

bool holdsPlainableLetter(QStringView text)
{
    for (QChar c : text)
        if (QStringView(u"CÇGĞIİıiOÖSŞUÜcçgğoösşuü").contains(c))
            return true;
    return false;
}

bool foldText(QStringView text, QByteArray &out)
{
    out.clear();
    if (!cp1254::encode(text, out))
        return false;
    const auto &fb = fold().byte;
    for (char &c : out)
        c = char(fb[static_cast<unsigned char>(c)]);
    return true;
}

FoldedNeedle::FoldedNeedle(QStringView needle, Letters letters)
{
    const Fold &f = fold(letters);
    m_fold = &f.byte;
    const QString upper = UUCASE(needle);
    m_bytes.resize(upper.size());
    for (qsizetype i = 0; i < upper.size(); ++i) {
        const int b = f.needleByte(upper[i].unicode());
        if (b < 0 || !f.inImage[b] || b == '\r' || b == '\n') {
            m_canMatch = false; // no line holds this character
            return;
        }
        m_bytes[i] = char(b);
    }
    if (m_bytes.isEmpty())
        return;
    const auto *n = reinterpret_cast<const unsigned char *>(m_bytes.constData());
    m_firstCount = preimage(f, n[0], m_first);
    m_secondCount = preimage(f, n[m_bytes.size() - 1], m_second);
}

const unsigned char *FoldedNeedle::find(const unsigned char *from, const unsigned char *end) const
{
    const qsizetype length = m_bytes.size();
    if (end - from < length)
        return nullptr;
    const auto &fb = *m_fold;
    const auto *n = reinterpret_cast<const unsigned char *>(m_bytes.constData());
    auto matchesAt = [&](const unsigned char *at) {
        for (qsizetype k = 0; k < length; ++k)
            if (fb[at[k]] != n[k])
                return false;
        return true;
    };
    const unsigned char *const last = end - length; // the last place the needle can start
    const unsigned char *p = from;
#if defined(__SSE2__)
    // Candidate places fold right in their first and last bytes, sixteen tested at a time:
    // two letters the needle's length apart go together far less often in a text than two
    // neighbours do ("ke" is everywhere, k seven letters before r much less so).
    if (m_firstCount <= 4 && m_secondCount <= 4) {
        const __m128i a0 = _mm_set1_epi8(char(m_first[0])), a1 = _mm_set1_epi8(char(m_first[1])),
                      a2 = _mm_set1_epi8(char(m_first[2])), a3 = _mm_set1_epi8(char(m_first[3]));
        const __m128i b0 = _mm_set1_epi8(char(m_second[0])), b1 = _mm_set1_epi8(char(m_second[1])),
                      b2 = _mm_set1_epi8(char(m_second[2])), b3 = _mm_set1_epi8(char(m_second[3]));
        auto any = [](__m128i v, __m128i x, __m128i y, __m128i z, __m128i t) {
            return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, x), _mm_cmpeq_epi8(v, y)),
                                _mm_or_si128(_mm_cmpeq_epi8(v, z), _mm_cmpeq_epi8(v, t)));
        };
        // The loads stay inside: p <= last - 15, so p + length - 1 + 15 < end.
        for (; last - p >= 15; p += 16) {
            __m128i hits =
                any(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), a0, a1, a2, a3);
            if (length > 1)
                hits = _mm_and_si128(
                    hits, any(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + length - 1)),
                              b0, b1, b2, b3));
            unsigned mask = unsigned(_mm_movemask_epi8(hits));
            while (mask) {
                const unsigned char *at = p + __builtin_ctz(mask);
                if (matchesAt(at))
                    return at;
                mask &= mask - 1;
            }
        }
    }
#endif
    for (; p <= last; ++p)
        if (fb[*p] == n[0] && matchesAt(p))
            return p;
    return nullptr;
}

} // namespace tevran
