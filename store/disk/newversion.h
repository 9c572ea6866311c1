// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "systemfile.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace tevran {

/// The new text of a rewrite, written beside the file it replaces, then put in its place in
/// one step. Where the system allows, it has no name while it is written, so that a kill
/// leaves nothing behind; it is readable and writable by this user alone until it has the old
/// file's permissions. The step that puts it in place also tells what it replaced: a file that
/// another program put there or wrote to in the last instant is put back at once and the new
/// one thrown away, so that nothing of the other program's write is lost.
class NewVersion
{
public:
    explicit NewVersion(const QString &target);
    NewVersion(const NewVersion &) = delete;
    NewVersion &operator=(const NewVersion &) = delete;
    /// A new file that did not take the old one's place is removed.
    ~NewVersion();

    /// Opens the new file in the target's folder. When the target exists, the new file is
    /// given its permissions (and its owner and group where the process may set them).
    StoreStatus open(bool keepTargetsAttributes);
    /// Writes the next bytes of the new text.
    StoreStatus write(QByteArrayView bytes);
    /// Makes everything written durable.
    StoreStatus sync();
    /// The new file's identity, from its own handle.
    StoreStatus identity(os::FileIdentity &out) const;
    /// Gives the new file a name of its own beside the target, if it has none yet.
    StoreStatus name();

    enum class Placed
    {
        Done,    ///< the new file is in place
        Changed, ///< the file in place was not the expected one; it stays, the new one goes
        Failed,  ///< nothing was replaced; error() tells why
    };
    /// Puts the new file, written and synced, in place of the file whose identity was expected
    /// (nullptr when there was none, and then nothing made in the meantime is replaced).
    Placed replace(const os::FileIdentity *expected);
    StoreStatus error() const { return m_error; }

    /// A fresh name for a new version of target, beside it.
    static QString candidateName(const QString &target);
    /// Removes the new versions of target that a program killed while it wrote left behind;
    /// only safe while the folder's lock is held, when no other writer is naming one. Returns
    /// how many were removed.
    static int removeLeftovers(const QString &target);

private:
    Placed failed(StoreStatus why);

    QString m_target;
    QString m_name; ///< the new file's name while it has one of its own
    std::intptr_t m_handle = -1;
    StoreStatus m_error;
    std::int64_t m_written = 0;    ///< bytes written so far
    std::int64_t m_handedOver = 0; ///< bytes handed to the disk ahead of the sync
};

} // namespace tevran
