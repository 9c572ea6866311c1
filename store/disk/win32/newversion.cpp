// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "newversion.h"

#include "win32calls.h"

#include <cerrno>

namespace tevran {

using os::asHandle;
using os::fromWin32;
using os::widePath;

namespace {

constexpr int NameTries = 100;
constexpr std::intptr_t NoHandle = -1; // INVALID_HANDLE_VALUE

} // namespace

NewVersion::NewVersion(const os::Place &place) : m_target(place.path()) {}

NewVersion::~NewVersion()
{
    if (m_handle != NoHandle)
        ::CloseHandle(asHandle(m_handle));
    if (!m_name.isEmpty())
        ::DeleteFileW(widePath(m_name).c_str());
}

StoreStatus NewVersion::open(bool)
{
    // Windows has no unnamed files: the new version is named from the start, hidden, and
    // removed when it does not take the old one's place. It is made with the folder's
    // permissions; replacing the old file gives it the old one's security and attributes.
    for (int i = 0; i < NameTries; ++i) {
        const QString name = candidateName(m_target);
        const HANDLE h = ::CreateFileW(
            widePath(name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            m_handle = os::fromHandle(h);
            m_name = name;
            return {};
        }
        const DWORD e = ::GetLastError();
        if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS)
            return fromWin32(e);
    }
    return {StoreError::IoError, EEXIST};
}

StoreStatus NewVersion::write(QByteArrayView bytes)
{
    const StoreStatus s = os::writeAllTo(asHandle(m_handle), bytes.data(), bytes.size(), false);
    if (s.ok())
        m_written += bytes.size();
    return s;
}

StoreStatus NewVersion::sync()
{
    return ::FlushFileBuffers(asHandle(m_handle)) ? StoreStatus{} : fromWin32(::GetLastError());
}

StoreStatus NewVersion::identity(os::FileIdentity &out) const
{
    return os::identityOfHandle(asHandle(m_handle), out);
}

StoreStatus NewVersion::name()
{
    return {};
}

NewVersion::Placed NewVersion::failed(StoreStatus why)
{
    m_error = why.ok() ? StoreStatus{StoreError::IoError, EIO} : why;
    return Placed::Failed;
}

bool NewVersion::moveInto(const QString &from, const QString &to)
{
    // Without MOVEFILE_REPLACE_EXISTING: a file made at the name meanwhile is not written over.
    return ::MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_WRITE_THROUGH);
}

namespace {

/// How long a failed replace keeps trying to put a whole version back while a holder lets go:
/// as long as a write already waits for another TEVRAN's lock.
constexpr int PutBackWaitMs = 3000;
constexpr DWORD PutBackStepMs = 20;

/// Opens the file now at target for its status, if it is the very file mine was.
HANDLE reopenIfMine(const std::wstring &target, const os::FileIdentity &mine)
{
    const HANDLE h = ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return h;
    os::FileIdentity now;
    if (os::identityOfHandle(h, now).ok() && now.volume == mine.volume && now.index == mine.index)
        return h;
    ::CloseHandle(h);
    return INVALID_HANDLE_VALUE;
}

bool isFile(const os::PathStatus &status, const os::FileIdentity &file)
{
    return status.status.ok() && status.identity.volume == file.volume &&
           status.identity.index == file.index;
}

} // namespace

NewVersion::Placed NewVersion::inPlace(const os::FileIdentity &mine)
{
    // Its status afterwards (the change time that naming it sets) comes from the file at the
    // target's name, and only if that is still the very same file.
    m_name.clear();
    m_handle = os::fromHandle(reopenIfMine(widePath(m_target), mine));
    return Placed::Done;
}

NewVersion::Placed NewVersion::replace(const os::FileIdentity *expected,
                                       const std::function<void()> &whileWaiting,
                                       const std::function<bool()> &bytesAsExpected)
{
    const std::wstring ours = widePath(m_name);
    const std::wstring target = widePath(m_target);
    // Replacing opens the new file without sharing it: this program's own handle must go
    // first.
    os::FileIdentity mine;
    if (const StoreStatus s = identity(mine); !s.ok())
        return failed(s);
    ::CloseHandle(asHandle(m_handle));
    m_handle = NoHandle;
    if (!expected) {
        // A file made in the meantime by someone else is not written over.
        if (::MoveFileExW(ours.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
            return inPlace(mine);
        const DWORD e = ::GetLastError();
        if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS)
            return Placed::Changed;
        return failed(fromWin32(e));
    }
    // Windows cannot exchange two names and tell what it replaced: the file in place is
    // compared once more right before it is replaced.
    const os::PathStatus now = os::probe(m_target);
    if (!now.status.ok() || !now.identity.sameContent(*expected) ||
        (bytesAsExpected && !bytesAsExpected()))
        return Placed::Changed;
    ::SetFileAttributesW(ours.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The old file keeps a name of its own until the new one has its place: a replace without
    // one deletes the old file first, and a holder of the new one then leaves no copy at the
    // file's name. The replaced file's security, attributes and creation time go to the new one.
    const QString backup = backupName(m_name);
    const std::wstring aside = widePath(backup);
    if (::ReplaceFileW(target.c_str(), ours.c_str(), aside.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                       nullptr, nullptr)) {
        // The new file is in place: the old one is no copy of last resort any more. One that
        // cannot go yet (held by a scanner) goes at the next write.
        ::DeleteFileW(aside.c_str());
        return inPlace(mine);
    }
    const DWORD e = ::GetLastError();
    if (e == ERROR_INVALID_FUNCTION || e == ERROR_NOT_SUPPORTED) {
        // A file system that cannot replace: the same by two moves, the old file aside first.
        if (!::MoveFileExW(target.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH))
            return failed(fromWin32(::GetLastError()));
    }
    return putBackAfter(fromWin32(e), mine, backup, whileWaiting);
}

NewVersion::Placed NewVersion::putBackAfter(StoreStatus why, const os::FileIdentity &mine,
                                            const QString &backup,
                                            const std::function<void()> &whileWaiting)
{
    const std::wstring ours = widePath(m_name);
    const std::wstring target = widePath(m_target);
    const std::wstring aside = widePath(backup);
    for (int waited = 0;; waited += int(PutBackStepMs)) {
        const os::PathStatus now = os::probe(m_target);
        if (isFile(now, mine)) {
            ::DeleteFileW(aside.c_str());
            return inPlace(mine);
        }
        if (now.exists()) {
            // The old file kept its name (or another program's took it): the new one goes with
            // this object, and the old one's name aside is not made or is left for the next
            // write, which removes it beside a whole file.
            return failed(why);
        }
        // Nothing at the file's name: the new version goes there if it can, else the old one.
        if (::MoveFileExW(ours.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
            ::DeleteFileW(aside.c_str());
            return inPlace(mine);
        }
        if (::MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
            // The file is the old one again; the new one is not kept as a copy of anything.
            return failed(why.error == StoreError::IoError ? StoreStatus{StoreError::InUse, EBUSY}
                                                           : why);
        }
        if (waited >= PutBackWaitMs)
            break;
        if (whileWaiting)
            whileWaiting();
        ::Sleep(PutBackStepMs);
    }
    // Neither could take the name: both stay whole beside it, under the names the next read
    // looks for, and this object must not remove the new one.
    m_name.clear();
    return failed({StoreError::VersionsAside, EBUSY});
}

} // namespace tevran
