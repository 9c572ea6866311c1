// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "storestatus.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tevran {

class Dictionary;

/// The last good copy of the dictionary, left beside the file when another program's change
/// would drop what TEVRAN holds: `TEVRAN.TXT.kopya-20270104-091500` (with `-2`, `-3` ... for a
/// second one in the same second). A copy is readable and writable by its user alone, whatever
/// the dictionary allows, and is synced before it is named in a message. Only a few are kept:
/// after each one written, the oldest beyond MostCopies go, so that a program that changes the
/// file again and again cannot fill the disk with them.
namespace keptcopy {

/// How many copies stay beside one dictionary at most.
constexpr int MostCopies = 5;

struct Written
{
    StoreStatus status; ///< why no copy could be written
    QString path;       ///< the copy's absolute path, when it was written
};

/// Writes the entries held in memory beside the dictionary at path, as a rewrite writes them.
Written writeHeld(const QString &path, const Dictionary &dictionary,
                  const QDateTime &when = QDateTime::currentDateTime());

/// Keeps the file at path as it is (its bytes, read now) beside it.
Written writeFileAsItIs(const QString &path, const QDateTime &when = QDateTime::currentDateTime());

/// The copies beside the dictionary at path, oldest first; a file merely named like one (a
/// user's own `TEVRAN.TXT.kopya-notlar`) is none.
QStringList copiesOf(const QString &path);

} // namespace keptcopy

} // namespace tevran
