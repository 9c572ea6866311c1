// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace tevran {

/// An exclusive lock on a file, taken for the length of one write so that programs that take
/// it too write the file in turns. On POSIX systems it is a write lock on a lock file beside
/// the file (its name and ".kilit"), which only those who may write the file can open for
/// writing, so that a user who may merely read the folder cannot hold it; the folder's
/// descriptor, opened beside it, serves to sync the folder. Released when the object goes.
class FolderLock
{
public:
    enum class Result
    {
        Locked,     ///< the lock is held
        Unlockable, ///< the folder cannot be locked here (opened or locked); nothing is held
        Missing,    ///< the folder does not exist (error() tells why)
        TimedOut,   ///< another holder kept it for longer than the wait
        Refused,    ///< the lock file is a link, not a regular file, or the file of a user who
                    ///< may not write the file; nothing is held
    };

    FolderLock() = default;
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    ~FolderLock();

    /// The lock file of filePath, beside it.
    static QString lockFilePath(const QString &filePath)
    {
        return filePath + QStringLiteral(".kilit");
    }

    /// Takes the lock of filePath, waiting up to waitMilliseconds for another
    /// holder to let it go; whileWaiting, if given, is called every few milliseconds of the
    /// wait.
    Result take(const QString &filePath, int waitMilliseconds,
                const std::function<void()> &whileWaiting = {});
    /// Whether the lock is held (take() said Locked).
    bool held() const { return m_held; }
    /// The system's error behind Missing.
    int error() const { return m_error; }

    /// Syncs the folder, so that a name made or replaced in it lasts; 0 or an errno. A file
    /// system that cannot sync a folder at all counts as synced.
    int syncFolder() const;

private:
    QString m_folder;
    std::intptr_t m_handle = -1;
    std::intptr_t m_lockHandle = -1; ///< the lock file, where the lock is one
    int m_error = 0;
    bool m_held = false;
};

} // namespace tevran
