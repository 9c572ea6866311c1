// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "entryline.h"

#include "cp1254.h"

#include <QChar>
#include <QString>

namespace tevran::entryline {

// Converts entry lines to fields and back. Parsing accepts any number of fields, while composing
// writes exactly three and checks them all before encoding the first.
QStringList parse(QByteArrayView line)
{
    return cp1254::decode(line).split(u'\t');
}

Unwritable firstUnwritable(QStringView field)
{
    for (qsizetype i = 0; i < field.size(); ++i) {
        char32_t ch = field.at(i).unicode();
        bool bad = ch == U'\t' || ch == U'\r' || ch == U'\n';
        if (!bad && QChar::isHighSurrogate(ch) && i + 1 < field.size() &&
            field.at(i + 1).isLowSurrogate()) {
            // A character beyond the first plane is one character, not two halves.
            ch = QChar::surrogateToUcs4(field.at(i).unicode(), field.at(i + 1).unicode());
            // Decided here because fromUnicode takes one char16_t: the cast below would cut
            // U+1F600 down to 0xF600.
            bad = true;
        }
        if (!bad)
            bad = cp1254::fromUnicode(char16_t(ch)) < 0;
        if (bad)
            return {i, ch};
    }
    return {};
}

bool compose(QStringView word, QStringView detail1, QStringView detail2, QByteArray &out)
{
    for (QStringView field : {word, detail1, detail2})
        if (firstUnwritable(field).found())
            return false;
    out.clear();
    // One byte per character plus two TABs: fields of 2, 1 and 0 characters need 5 bytes.
    out.reserve(word.size() + detail1.size() + detail2.size() + 2);
    // The results of encode go unread because the loop above has already refused any character it
    // would fail on.
    cp1254::encode(word, out);
    out.append('\t');
    cp1254::encode(detail1, out);
    out.append('\t');
    cp1254::encode(detail2, out);
    return true;
}

} // namespace tevran::entryline
