// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "linelengthguard.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <emmintrin.h>

namespace tevran {

namespace {

// Pieces no longer than this: the lines that begin and end inside one piece are then far
// below both limits, and only the line running through the piece's ends needs measuring.
constexpr qint64 PieceSize = qint64(64) << 20;

const char *firstLineEnd(const char *p, qint64 n)
{
    const auto *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(n)));
    const auto *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(cr ? cr - p : n)));
    return lf ? lf : cr;
}

// The last c among n bytes, sixteen at a time from the end (what memrchr does where the C
// library has it).
const char *lastOf(const char *p, qint64 n, char c)
{
    const __m128i needle = _mm_set1_epi8(c);
    while (n >= 16) {
        n -= 16;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + n));
        if (const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, needle))))
            return p + n + (31 - std::countl_zero(mask));
    }
    while (n > 0) {
        if (p[--n] == c)
            return p + n;
    }
    return nullptr;
}

const char *lastLineEnd(const char *p, qint64 n)
{
    const char *cr = lastOf(p, n, '\r');
    const char *from = cr ? cr + 1 : p;
    const char *lf = lastOf(from, p + n - from, '\n');
    return lf ? lf : cr;
}

} // namespace

bool LineLengthGuard::feed(QByteArrayView bytes)
{
    const char *p = bytes.data();
    qint64 left = bytes.size();
    while (left > 0 && !m_tripped) {
        const qint64 n = std::min(left, PieceSize);
        feedPiece(p, n);
        p += n;
        left -= n;
    }
    return !m_tripped;
}

bool LineLengthGuard::feedPiece(const char *data, qint64 size)
{
    const char *first = firstLineEnd(data, size);
    // The line in hand runs up to the first line end, or through the whole piece.
    const qint64 inHand = (first ? first : data + size) - data;
    if (m_wordEnd < 0) {
        if (const void *tab = std::memchr(data, '\t', size_t(inHand)))
            m_wordEnd = m_fed + (static_cast<const char *>(tab) - data);
    }
    const qint64 lineLength = m_fed + inHand - m_lineStart;
    const qint64 wordLength = m_wordEnd < 0 ? lineLength : m_wordEnd - m_lineStart;
    if (lineLength > LongestLine || wordLength > LongestWord) {
        m_tripped = true;
        return false;
    }
    if (first) {
        const char *last = lastLineEnd(data, size);
        m_lineStart = m_fed + (last - data) + 1;
        const qint64 tail = size - (last - data) - 1;
        const void *tab = std::memchr(last + 1, '\t', size_t(tail));
        m_wordEnd = tab ? m_fed + (static_cast<const char *>(tab) - data) : -1;
    }
    m_fed += size;
    return true;
}

} // namespace tevran
