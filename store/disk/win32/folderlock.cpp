// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "folderlock.h"

#include "win32calls.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <cerrno>

namespace tevran {

namespace {

constexpr std::intptr_t NoHandle = -1;

/// The name of the folder's lock: one mutex per folder in this session, named after a digest
/// of the folder's full path in lower case (Windows names are case-blind, and a mutex's name
/// may not hold a backslash).
std::wstring lockName(const QString &folder)
{
    const QString canonical = QDir::toNativeSeparators(QDir::cleanPath(folder)).toLower();
    const QByteArray digest =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex();
    return (QStringLiteral("Local\\TEVRAN-") + QString::fromLatin1(digest)).toStdWString();
}

} // namespace

FolderLock::~FolderLock()
{
    if (m_handle != NoHandle) {
        ::ReleaseMutex(os::asHandle(m_handle));
        ::CloseHandle(os::asHandle(m_handle));
    }
}

FolderLock::Result FolderLock::take(const QString &filePath, int waitMilliseconds,
                                    const std::function<void()> &whileWaiting)
{
    m_folder = QFileInfo(filePath).absolutePath();
    const DWORD attributes = ::GetFileAttributesW(os::widePath(m_folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        m_error = ENOENT;
        return Result::Missing;
    }
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, lockName(m_folder).c_str());
    if (!mutex)
        return Result::Unlockable;
    // A holder that ended without letting go leaves the mutex abandoned: it is ours then.
    // Waited for in small steps, so that whileWaiting keeps the window alive meanwhile.
    constexpr DWORD Step = 20;
    for (int waited = 0;; waited += int(Step)) {
        switch (::WaitForSingleObject(mutex, waited == 0 ? 0 : Step)) {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED:
            m_handle = os::fromHandle(mutex);
            m_held = true;
            return Result::Locked;
        case WAIT_TIMEOUT:
            if (waited >= waitMilliseconds) {
                ::CloseHandle(mutex);
                return Result::TimedOut;
            }
            if (whileWaiting)
                whileWaiting();
            break;
        default:
            ::CloseHandle(mutex);
            return Result::Unlockable;
        }
    }
}

int FolderLock::syncFolder() const
{
    // Windows makes a folder's names durable with the file system's own journal; a move is
    // written through when it is made.
    return 0;
}

} // namespace tevran
