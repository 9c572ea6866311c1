// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "utf8text.h"

#include "cp1254.h"

#include <QString>
#include <cstdint>
#include <cstring>

namespace tevran::utf8text {

namespace {

constexpr char Bom[] = "\xEF\xBB\xBF";

bool isTurkishLetter(char32_t c)
{
    switch (c) {
    case U'ç':
    case U'Ç':
    case U'ğ':
    case U'Ğ':
    case U'ı':
    case U'İ':
    case U'ö':
    case U'Ö':
    case U'ş':
    case U'Ş':
    case U'ü':
    case U'Ü':
    case U'â':
    case U'Â':
    case U'î':
    case U'Î':
    case U'û':
    case U'Û':
        return true;
    default:
        return false;
    }
}

// The length of the UTF-8 sequence at p and its character, or 0 when it is none (a stray
// byte, a sequence cut short, too long a form, a surrogate, past U+10FFFF).
int sequenceAt(const unsigned char *p, const unsigned char *end, char32_t &c)
{
    const unsigned char b = *p;
    int length = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[k] & 0x3F);
    }
    if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
        (length == 4 && (c < 0x10000 || c > 0x10FFFF)))
        return 0;
    return length;
}

} // namespace

bool recognise(QByteArrayView bytes)
{
    Recogniser look;
    look.feed(bytes);
    return look.isUtf8();
}

bool Recogniser::feed(QByteArrayView bytes)
{
    if (m_first && !bytes.isEmpty()) {
        m_first = false;
        m_bom = bytes.startsWith(QByteArrayView(Bom, 3));
    }
    if (m_bom || m_invalid)
        return !m_invalid || m_bom;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        // Most of a file is ASCII: eight bytes at a time until one has its high bit set.
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        char32_t c = 0;
        const int length = sequenceAt(p, end, c);
        if (length == 0) {
            // The first Turkish letter of a Windows-1254 file ends the look.
            m_invalid = true;
            return false;
        }
        m_turkish = m_turkish || isTurkishLetter(c);
        p += length;
    }
    return true;
}

QByteArray toWindows1254(QByteArrayView bytes, qsizetype &unwritable)
{
    unwritable = 0;
    if (bytes.startsWith(QByteArrayView(Bom, 3)))
        bytes = bytes.sliced(3);
    // Never longer than the UTF-8 it comes from: every character is one byte.
    QByteArray out(bytes.size(), Qt::Uninitialized);
    char *o = out.data();
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            *o++ = char(*p++);
            continue;
        }
        char32_t c = 0;
        const int length = sequenceAt(p, end, c);
        const int byte = length > 0 && c <= 0xFFFF ? cp1254::fromUnicode(char16_t(c)) : -1;
        if (byte < 0) {
            *o++ = '?';
            ++unwritable;
        } else {
            *o++ = char(byte);
        }
        p += length > 0 ? length : 1;
    }
    out.truncate(o - out.data());
    return out;
}

} // namespace tevran::utf8text
