// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "editorinput.h"

#include "alfabe.h"
#include "entryline.h"

#include <QLineEdit>
#include <QStringList>

namespace tevran {

QString readableCharacter(char32_t ch)
{
    // The three that would split an entry are the ones a user meets: named in words.
    if (ch == U'\t')
        return QStringLiteral("sekme (TAB)");
    if (ch == U'\r')
        return QStringLiteral("satır sonu (CR)");
    if (ch == U'\n')
        return QStringLiteral("satır sonu (LF)");
    if (!QChar::isPrint(ch) || QChar::isSpace(ch) || QChar::isMark(ch))
        return QStringLiteral("U+%1").arg(uint(ch), 4, 16, QLatin1Char('0')).toUpper();
    return QString::fromUcs4(&ch, 1);
}

QString fieldInQuestion(const QString &field)
{
    constexpr qsizetype LongestShown = 1000;
    if (field.size() <= LongestShown)
        return field;
    return field.left(LongestShown) + QStringLiteral("… (toplam %1 karakter)").arg(field.size());
}

QString letterRule()
{
    QStringList letters;
    for (char16_t letter : ALFABE)
        letters.append(QString(QChar(letter)));
    return QStringLiteral("Kelime şu harflerden biriyle başlamalıdır:\r\n") + letters.join(u' ');
}

QString noLetterRefusal(QStringView word)
{
    if (word.isEmpty())
        return QStringLiteral("Kelime boş olamaz!");
    return letterRule();
}

QString unwritableInput(std::initializer_list<const QLineEdit *> boxes)
{
    for (const QLineEdit *box : boxes) {
        const entryline::Unwritable bad = entryline::firstUnwritable(box->text());
        if (bad.found())
            return box->accessibleName() + QStringLiteral(" kutusunda yazılamayan karakter: ") +
                   readableCharacter(bad.character);
    }
    return {};
}

} // namespace tevran
