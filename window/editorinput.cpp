// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "editorinput.h"

#include "entryline.h"

#include <QLineEdit>

namespace tevran {

QString readableCharacter(char32_t ch)
{
    if (!QChar::isPrint(ch) || QChar::isSpace(ch) || QChar::isMark(ch))
        return QStringLiteral("U+%1").arg(uint(ch), 4, 16, QLatin1Char('0')).toUpper();
    return QString::fromUcs4(&ch, 1);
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
