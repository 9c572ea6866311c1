// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "turkishorder.h"

#include "cp1254.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tevran {

namespace {

// The letters in alphabetical order, capital before small.
constexpr char16_t Letters[] = u"AaBbCc\u00C7\u00E7DdEeFfGg\u011E\u011FHhI\u0131\u0130iJjKkLlMmNnOo"
                               u"\u00D6\u00F6PpQqRrSs\u015E\u015FTtUu\u00DC\u00FCVvWwXxYyZz";
constexpr int LetterCount = int(std::size(Letters)) - 1;

// The circumflexed vowels sort as their plain letter and follow it on a tie.
constexpr std::pair<char16_t, char16_t> Circumflexed[] = {
    {u'\u00C2', u'A'}, {u'\u00E2', u'a'}, {u'\u00CE', u'\u0130'},
    {u'\u00EE', u'i'}, {u'\u00DB', u'U'}, {u'\u00FB', u'u'},
};

// Weights for Unicode text: other characters by their code, letters above every code.
struct Weight
{
    int primary;
    int secondary;
};

Weight unicodeWeight(char16_t c)
{
    for (const auto &[accented, plain] : Circumflexed)
        if (c == accented)
            return {0x10000 + int(std::char_traits<char16_t>::find(Letters, LetterCount, plain) -
                                  Letters),
                    1};
    if (const char16_t *p = std::char_traits<char16_t>::find(Letters, LetterCount, c))
        return {0x10000 + int(p - Letters), 0};
    return {int(c), 0};
}

struct ByteWeights : TurkishWeights
{
    ByteWeights() : TurkishWeights{}
    {
        // Dense ranks in the order of the Unicode weights, starting at 1.
        std::array<Weight, 256> w{};
        std::vector<int> distinct;
        for (int b = 0; b < 256; ++b) {
            w[b] = unicodeWeight(cp1254::toUnicode(static_cast<unsigned char>(b)));
            distinct.push_back(w[b].primary);
        }
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        for (int b = 0; b < 256; ++b) {
            const auto rank = std::lower_bound(distinct.begin(), distinct.end(), w[b].primary) -
                              distinct.begin() + 1;
            primary[b] = static_cast<unsigned char>(rank);
            secondary[b] = static_cast<unsigned char>(w[b].secondary);
        }
    }
};

const ByteWeights &byteWeights()
{
    static const ByteWeights t;
    return t;
}

int sign(qsizetype v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

const TurkishWeights &turkishWeights()
{
    return byteWeights();
}

int turkishCompare(QByteArrayView a, QByteArrayView b)
{
    const ByteWeights &t = byteWeights();
    const auto *pa = reinterpret_cast<const unsigned char *>(a.data());
    const auto *pb = reinterpret_cast<const unsigned char *>(b.data());
    const qsizetype n = std::min(a.size(), b.size());
    // Words that are compared side by side mostly share a long beginning: it is passed eight
    // bytes at a time, and the first byte that differs is where the weights begin to matter.
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, pa + i, 8);
        std::memcpy(&y, pb + i, 8);
        if (x != y) {
            const std::uint64_t d = x ^ y;
            i += (std::endian::native == std::endian::little ? std::countr_zero(d)
                                                             : std::countl_zero(d)) /
                 8;
            break;
        }
    }
    while (i < n && pa[i] == pb[i])
        ++i;
    for (qsizetype k = i; k < n; ++k)
        if (t.primary[pa[k]] != t.primary[pb[k]])
            return t.primary[pa[k]] < t.primary[pb[k]] ? -1 : 1;
    if (a.size() != b.size())
        return sign(a.size() - b.size());
    for (qsizetype k = i; k < n; ++k)
        if (t.secondary[pa[k]] != t.secondary[pb[k]])
            return t.secondary[pa[k]] < t.secondary[pb[k]] ? -1 : 1;
    return 0;
}

void appendTurkishSortKey(QByteArrayView word, qsizetype from, std::string &out)
{
    const ByteWeights &t = byteWeights();
    const auto *p = reinterpret_cast<const unsigned char *>(word.data());
    const qsizetype n = word.size();
    const qsizetype start = std::min(from, n);
    const size_t at = out.size();
    out.resize(at + size_t(n - start) + 1 + size_t(n));
    auto *q = reinterpret_cast<unsigned char *>(out.data() + at);
    // Primary weights are never 0, so the 0 ends them: a word comes before its extensions, and
    // the secondary weights only count between words whose primary weights are all the same.
    for (qsizetype k = start; k < n; ++k)
        *q++ = t.primary[p[k]];
    *q++ = 0;
    for (qsizetype k = 0; k < n; ++k)
        *q++ = t.secondary[p[k]];
}

int turkishCompare(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype k = 0; k < n; ++k) {
        const int wa = unicodeWeight(a[k].unicode()).primary;
        const int wb = unicodeWeight(b[k].unicode()).primary;
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    if (a.size() != b.size())
        return sign(a.size() - b.size());
    for (qsizetype k = 0; k < n; ++k) {
        const int sa = unicodeWeight(a[k].unicode()).secondary;
        const int sb = unicodeWeight(b[k].unicode()).secondary;
        if (sa != sb)
            return sa < sb ? -1 : 1;
    }
    return 0;
}

} // namespace tevran
