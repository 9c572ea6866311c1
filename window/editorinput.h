// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QString>
#include <QStringView>
#include <initializer_list>

class QLineEdit;

namespace tevran {

/// Why the editor boxes cannot be written as one entry line: the first TAB, CR or LF (which
/// would split the entry into other fields or lines) or character Windows-1254 cannot
/// represent, in the first box that holds one, named by the box's accessible name. Empty when
/// every box can be written.
QString unwritableInput(std::initializer_list<const QLineEdit *> boxes);

/// A refused character as the user can read it: TAB, CR and LF in words ("sekme (TAB)"),
/// itself when it shows, words and its code point when it is another control, a space or a
/// mark that would show as nothing ("görünmez bir karakter (U+2003)", "birleştirici nokta
/// (U+0307)").
QString readableCharacter(char32_t ch);
/// A control or a space other than TAB, CR and LF: a character that shows as nothing.
bool isInvisible(char32_t ch);

/// A field as a question about its entry shows it: whole when it is short enough to read in a
/// message box, else its start, "…" and its length, so that the box stays quick to show.
QString fieldInQuestion(const QString &field);

/// That a word must begin with one of the thirty letters, and the letters in their order.
QString letterRule();

/// Why a word no bucket would hold is refused: it is empty, or it begins with a character
/// outside the thirty letters (the message then lists them).
QString noLetterRefusal(QStringView word);

} // namespace tevran
