// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "storestatus.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace tevran::os {

class File;

/// Where the file a path names lies: the folder that holds it, held open, and its name there.
/// The path is walked one name at a time from the folder the program runs in (or from the
/// root), and every symbolic link met on the way, a folder's or the file's own, to the depth
/// the system itself follows, is read where it stands and followed from there. What is then
/// opened, made or replaced is reached from the held folder, so that a link swapped on the way
/// after the look cannot lead a write anywhere else. Released when the object goes. (Windows,
/// where no other user's link stands in a user's folder, follows the path as it stands and
/// holds nothing.)
class Place
{
public:
    Place() = default;
    Place(const Place &) = delete;
    Place &operator=(const Place &) = delete;
    ~Place();

    /// Walks path. A missing file is found all the same (its folder is there); a missing
    /// folder on the way, or one that is not a folder, is NotFound.
    StoreStatus find(const QString &path);
    /// A path that names the file through the held folder, for what takes a path.
    QString path() const { return m_path; }
    /// The held folder, and the file's name in it.
    std::intptr_t folder() const { return m_folder; }
    const QByteArray &name() const { return m_name; }

    /// Whether a write may go through the links met on the way: each must belong to the user
    /// running the program or to the owner of the file it leads to. Otherwise another user who
    /// may write a folder on the way could plant a link that makes this program write over any
    /// file it may write (root's, for one). ForeignLink when one does not. The file is judged
    /// as it is now in the held folder; a write judges again by the very handle it writes
    /// through (File::open).
    StoreStatus mayWriteThrough() const;
    /// The same for the file as opened, which is the one a write then goes to.
    StoreStatus mayWriteThrough(const File &opened) const;

private:
    std::intptr_t m_folder = -1;
    QByteArray m_name;
    QString m_path;
    std::vector<std::uint32_t> m_linkOwners;
};

} // namespace tevran::os
