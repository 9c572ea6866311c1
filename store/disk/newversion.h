// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "place.h"
#include "systemfile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>

namespace tevran {

class FolderLock;

/// The new text of a rewrite, written beside the file it replaces, then put in its place in
/// one step. Where the system allows, it has no name while it is written, so that a kill
/// leaves nothing behind; it is readable and writable by this user alone until it has the old
/// file's permissions. The step that puts it in place also tells what it replaced: a file that
/// another program put there or wrote to in the last instant is put back at once and the new
/// one thrown away, so that nothing of the other program's write is lost.
class NewVersion
{
public:
    /// A new version of the file place names, made in the place's folder; the place outlives it.
    explicit NewVersion(const os::Place &place);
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
    /// (nullptr when there was none, and then nothing made in the meantime is replaced). Where
    /// the old file goes aside first, a failure puts back whichever whole version can go back,
    /// retrying for a few seconds (whileWaiting called meanwhile) while a holder lets go; when
    /// neither can, both stay beside the file (VersionsAside) and this object removes neither.
    /// bytesAsExpected, when given, tells whether the replaced file's bytes are the ones
    /// expected: asked once the file in place can no longer change unseen (after an exchange,
    /// which can still be undone; right before the replace where there is none), and a false
    /// answer leaves the other program's file in place as Changed.
    Placed replace(const os::FileIdentity *expected, const std::function<void()> &whileWaiting = {},
                   const std::function<bool()> &bytesAsExpected = {});
    StoreStatus error() const { return m_error; }
    /// Whether open() could not give the new file the old one's group and took the group's
    /// permission bits away instead.
    bool groupDropped() const { return m_groupDropped; }

    /// A fresh name for a new version of target, beside it.
    static QString candidateName(const QString &target);
    /// The name the old file takes while the new version of this name replaces it.
    static QString backupName(const QString &newVersionName);

    /// What settling the leftovers beside a file did.
    struct Settled
    {
        QString putBack;    ///< the whole version put back in place of a missing file, by its name
        int removed = 0;    ///< leftovers removed
        bool clean = false; ///< the lock was held and nothing is left beside the file
    };
    /// Settles the versions earlier writes left beside target, while lock is held (another
    /// writer may be naming or replacing its own otherwise, and nothing is touched). When target
    /// is missing, the newest whole version is put back in its place; once target is there and
    /// not empty, the leftovers go. Nothing that could be the last copy is ever removed.
    static Settled settleLeftovers(const QString &target, const FolderLock &lock);

private:
    Placed failed(StoreStatus why);
    /// Gives the file at from the name to, unless something has that name already.
    static bool moveInto(const QString &from, const QString &to);
    /// After a replace that failed (Win32): whichever whole version can go back goes back.
    Placed putBackAfter(StoreStatus why, const os::FileIdentity &mine, const QString &backup,
                        const std::function<void()> &whileWaiting);
    /// The new file took the target's place.
    Placed inPlace(const os::FileIdentity &mine);

    QString m_target;
    QString m_name; ///< the new file's name while it has one of its own
    /// Where the system can, the new file is made, named and put in place from the folder the
    /// place holds (m_name is then a name in it), never by a path walked again.
    std::intptr_t m_folder = -1;
    QByteArray m_targetName;
    std::intptr_t m_handle = -1;
    StoreStatus m_error;
    std::int64_t m_written = 0;    ///< bytes written so far
    std::int64_t m_handedOver = 0; ///< bytes handed to the disk ahead of the sync
    bool m_groupDropped = false;
};

} // namespace tevran
