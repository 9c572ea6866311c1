// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "alfabe.h"

#include "cp1254.h"

#include <QChar>

namespace tevran {

namespace {

// Finds a letter's 1-based place in ALFABE, by a scan for UTF-16 text and by a table filled on
// first use for a Windows-1254 byte, and upper-cases Turkish text. Neither lookup folds case, so ç
// gives 0 where Ç gives 4. Ğ and X give 0 too.
struct ByteLetters
{
    // Zero-initialised, so a byte that matches no ALFABE letter keeps 0; 0xC7 (Ç) matches index 3
    // and holds 4.
    std::array<unsigned char, 256> position{};
    ByteLetters()
    {
        for (int b = 0; b < 256; ++b) {
            const char16_t ch = cp1254::toUnicode(static_cast<unsigned char>(b));
            for (int i = 0; i < int(ALFABE.size()); ++i)
                if (ALFABE[i] == ch)
                    position[b] = static_cast<unsigned char>(i + 1);
        }
    }
};

const ByteLetters &byteLetters()
{
    static const ByteLetters table;
    return table;
}

} // namespace

int letterPosition(QStringView text)
{
    if (text.isEmpty())
        return 0;
    const char16_t first = text.front().unicode();
    for (int i = 0; i < int(ALFABE.size()); ++i)
        if (ALFABE[i] == first)
            return i + 1;
    return 0;
}

int letterPositionOfByte(unsigned char byte)
{
    return byteLetters().position[byte];
}

// Works unit by unit, so a result character keeps its source's index; surrogates pass through
// unchanged.
QString UUCASE(QStringView KELIME)
{
    QString result(KELIME.size(), Qt::Uninitialized);
    QChar *out = result.data();
    for (qsizetype i = 0; i < KELIME.size(); ++i) {
        char16_t c = KELIME[i].unicode();
        if (c == u'\u0131') {
            c = u'I';
        } else if (c == u'i') {
            // Has to be tested before the general branch, where the simple capital of i is dotless
            // I.
            c = u'\u0130';
        } else if (!QChar::isSurrogate(c) && QChar::isLower(c)) {
            // The simple one-to-one capital; letters without one (ß) stay, and the length
            // never changes.
            const char32_t upper = QChar::toUpper(char32_t(c));
            // A capital outside the BMP would be cut short by the cast, so the letter is then
            // kept.
            if (upper <= 0xFFFF)
                c = char16_t(upper);
        }
        out[i] = QChar(c);
    }
    return result;
}

} // namespace tevran
