// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "editorinput.h"

#include "cp1254.h"

#include <QLineEdit>

namespace tevran {

namespace {

bool splitsTheLine(char32_t ch)
{
    return ch == U'\t' || ch == U'\r' || ch == U'\n';
}

} // namespace

QString readableCharacter(char32_t ch)
{
    if (!QChar::isPrint(ch) || QChar::isSpace(ch) || QChar::isMark(ch))
        return QStringLiteral("U+%1").arg(uint(ch), 4, 16, QLatin1Char('0')).toUpper();
    return QString::fromUcs4(&ch, 1);
}

QString unwritableInput(std::initializer_list<const QLineEdit *> boxes)
{
    for (const QLineEdit *box : boxes) {
        const QString text = box->text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t ch = text.at(i).unicode();
            bool bad = splitsTheLine(ch);
            if (!bad && QChar::isHighSurrogate(ch) && i + 1 < text.size() &&
                text.at(i + 1).isLowSurrogate()) {
                // A character beyond the first plane is one character, not two halves.
                ch = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
                bad = true;
            }
            if (!bad)
                bad = cp1254::fromUnicode(char16_t(ch)) < 0;
            if (bad)
                return box->accessibleName() + QStringLiteral(" kutusunda yazılamayan karakter: ") +
                       readableCharacter(ch);
        }
    }
    return {};
}

QByteArray entryLineBytes(const QString &word, const QString &detail1, const QString &detail2)
{
    QByteArray out;
    out.reserve(word.size() + detail1.size() + detail2.size() + 2);
    cp1254::encode(word, out);
    out.append('\t');
    cp1254::encode(detail1, out);
    out.append('\t');
    cp1254::encode(detail2, out);
    return out;
}

} // namespace tevran
