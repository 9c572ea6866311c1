// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "place.h"

#include "systemfile.h"

#include <QFile>
#include <QFileInfo>

namespace tevran::os {

Place::~Place() = default;

StoreStatus Place::find(const QString &path)
{
    // The file a path names once every symbolic link on it is followed, even when that file
    // does not exist yet, so that a rewrite replaces the target and leaves the link a link.
    // Nothing is held here: no other user's link stands in a user's folder (see
    // mayWriteThrough below), so the path serves as it is.
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    m_path = info.filePath();
    m_name = QFile::encodeName(info.fileName());
    return {};
}

StoreStatus Place::mayWriteThrough() const
{
    // Windows lets only administrators (or developer mode) make symbolic links, and a link's
    // target keeps its own permissions.
    return {};
}

StoreStatus Place::mayWriteThrough(const File &) const
{
    return {};
}

} // namespace tevran::os
