// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "cp1254.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tevran::cp1254 {

namespace {

// 0x80..0x9F. The seven bytes the code page leaves undefined stand for the C1 control of the
// same number, so that any file reads and writes back unchanged.
constexpr std::array<char16_t, 32> High80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x008E, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178, // 98..9F
};

struct Tables
{
    std::array<char16_t, 256> toUni{};
    // Characters above U+00FF, sorted, with their byte.
    std::array<std::pair<char16_t, unsigned char>, 32> wide{};
    int wideCount = 0;
    // Characters U+0000..U+00FF: their byte, or -1.
    std::array<short, 256> latin{};

    Tables()
    {
        for (int b = 0; b < 256; ++b)
            toUni[b] = char16_t(b);
        for (int b = 0x80; b < 0xA0; ++b)
            toUni[b] = High80[b - 0x80];
        toUni[0xD0] = 0x011E; // Ğ
        toUni[0xDD] = 0x0130; // İ
        toUni[0xDE] = 0x015E; // Ş
        toUni[0xF0] = 0x011F; // ğ
        toUni[0xFD] = 0x0131; // ı
        toUni[0xFE] = 0x015F; // ş
        latin.fill(-1);
        for (int b = 0; b < 256; ++b) {
            const char16_t c = toUni[b];
            if (c < 0x100)
                latin[c] = short(b);
            else
                wide[wideCount++] = {c, static_cast<unsigned char>(b)};
        }
        std::sort(wide.begin(), wide.begin() + wideCount);
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

} // namespace

char16_t toUnicode(unsigned char byte)
{
    return tables().toUni[byte];
}

int fromUnicode(char16_t ch)
{
    const Tables &t = tables();
    if (ch < 0x100)
        return t.latin[ch];
    const auto end = t.wide.begin() + t.wideCount;
    const auto it = std::lower_bound(t.wide.begin(), end, ch,
                                     [](const auto &entry, char16_t c) { return entry.first < c; });
    if (it != end && it->first == ch)
        return it->second;
    return -1;
}

QString decode(QByteArrayView bytes)
{
    const Tables &t = tables();
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(t.toUni[in[i]]);
    return text;
}

bool encode(QStringView text, QByteArray &out, qsizetype *badIndex)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char *dst = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = fromUnicode(text[i].unicode());
        if (b < 0) {
            out.truncate(start);
            if (badIndex)
                *badIndex = i;
            return false;
        }
        dst[i] = char(b);
    }
    return true;
}

} // namespace tevran::cp1254
