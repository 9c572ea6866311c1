// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "editorinput.h"

#include "alfabe.h"
#include "entryline.h"

#include <QLineEdit>
#include <QStringList>

namespace tevran {

namespace {

// The character's code point as Unicode writes it: U+200B.
QString codePoint(char32_t ch)
{
    return QStringLiteral("U+%1").arg(QString::number(uint(ch), 16).toUpper(), 4, QLatin1Char('0'));
}

} // namespace

QString readableCharacter(char32_t ch)
{
    // The three that would split an entry are the ones a user meets: named in words.
    if (ch == U'\t')
        return QStringLiteral("sekme (TAB)");
    if (ch == U'\r')
        return QStringLiteral("satır sonu (CR)");
    if (ch == U'\n')
        return QStringLiteral("satır sonu (LF)");
    // One that would show as nothing, or only on the letter before it, is named in words and by
    // its code point, so that it can be found.
    const QString code = QStringLiteral(" (") + codePoint(ch) + u')';
    if (ch == U'\u0307')
        return QStringLiteral("birleştirici nokta") + code;
    if (QChar::isMark(ch))
        return QStringLiteral("birleştirici bir işaret") + code;
    if (isInvisible(ch))
        return QStringLiteral("görünmez bir karakter") + code;
    return QString::fromUcs4(&ch, 1);
}

bool isInvisible(char32_t ch)
{
    return ch != U'\t' && ch != U'\r' && ch != U'\n' && !QChar::isMark(ch) &&
           (!QChar::isPrint(ch) || QChar::isSpace(ch));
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
    // The first character is not tested here: a caller must already know that a non-empty word was
    // refused for its letter.
    if (word.isEmpty())
        return QStringLiteral("Kelime boş olamaz!");
    return letterRule();
}

QString unwritableInput(std::initializer_list<const QLineEdit *> boxes)
{
    for (const QLineEdit *box : boxes) {
        const entryline::Unwritable bad = entryline::firstUnwritable(box->text());
        if (!bad.found())
            continue;
        // A character that shows as nothing is named by its code point alone: "var: " before
        // it would point at something the user cannot see.
        if (isInvisible(bad.character))
            return box->accessibleName() +
                   QStringLiteral(" kutusunda dosyaya yazılamayan görünmez bir karakter var (") +
                   codePoint(bad.character) + QStringLiteral(").");
        return box->accessibleName() +
               QStringLiteral(" kutusunda dosyaya yazılamayan bir karakter var: ") +
               readableCharacter(bad.character);
    }
    return {};
}

} // namespace tevran
