// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <QStringView>

namespace tevran::entryline {

/// The fields of an entry line: its Windows-1254 bytes decoded and split at every TAB. A line
/// without TAB has field 0 alone; an empty field is still a field.
QStringList parse(QByteArrayView line);

/// A character that cannot stand in a field of an entry line, and where it stands.
struct Unwritable
{
    qsizetype index = -1; ///< -1 when every character can be written
    char32_t character = 0;
    bool found() const { return index >= 0; }
};

/// The first character of a field that the file cannot hold as it is: a TAB, CR or LF (it would
/// split the entry into other fields or lines) or one Windows-1254 cannot represent.
Unwritable firstUnwritable(QStringView field);

/// The entry line word TAB first detail TAB second detail as the file's bytes; false (out
/// unspecified) when a field holds a character firstUnwritable finds.
bool compose(QStringView word, QStringView detail1, QStringView detail2, QByteArray &out);

} // namespace tevran::entryline
