// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "storestatus.h"
#include "systemfile.h"

#include <QString>

namespace tevran {

class FolderLock;

/// The mark of an append in progress: a small file beside the dictionary
/// (TEVRAN.TXT.ekleniyor) that holds the file's identity, its length before the line and the
/// length the line brings it to. It is written and synced before a line that a kill could
/// cut is appended, and removed once the line is in place or taken back; a mark found at the
/// next read, with the folder locked, is an append that never finished, and the file is cut
/// back to where it began.
namespace appendmark {

/// The mark's name beside target.
QString nameFor(const QString &target);

/// Writes the mark of an append to target, whose identity before the append is given. The
/// caller holds the folder's lock.
StoreStatus write(const QString &target, const os::FileIdentity &before, qint64 finalSize,
                  const FolderLock &lock);

/// Removes the mark, once its append is done or taken back.
void remove(const QString &target);

/// With the folder locked: when a mark is left, cuts the file back to the length it had before
/// the unfinished append, and removes the mark. Returns how many bytes of a cut line it
/// removed (0 when the append had finished, or never began).
qint64 rollBack(const QString &target);

} // namespace appendmark

} // namespace tevran
