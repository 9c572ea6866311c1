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

NewVersion::NewVersion(const QString &target) : m_target(target) {}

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

namespace {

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

} // namespace

NewVersion::Placed NewVersion::replace(const os::FileIdentity *expected)
{
    const std::wstring ours = widePath(m_name);
    const std::wstring target = widePath(m_target);
    // Replacing opens the new file without sharing it: this program's own handle must go
    // first. Its status afterwards (the change time that naming it sets) comes from the file
    // at the target's name, and only if that is still the very same file.
    os::FileIdentity mine;
    if (const StoreStatus s = identity(mine); !s.ok())
        return failed(s);
    ::CloseHandle(asHandle(m_handle));
    m_handle = NoHandle;
    const auto done = [&] {
        m_name.clear();
        m_handle = os::fromHandle(reopenIfMine(target, mine));
        return Placed::Done;
    };
    if (!expected) {
        // A file made in the meantime by someone else is not written over.
        if (::MoveFileExW(ours.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
            return done();
        const DWORD e = ::GetLastError();
        if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS)
            return Placed::Changed;
        return failed(fromWin32(e));
    }
    // Windows cannot exchange two names and tell what it replaced: the file in place is
    // compared once more right before it is replaced.
    const os::PathStatus now = os::probe(m_target);
    if (!now.status.ok() || !now.identity.sameContent(*expected))
        return Placed::Changed;
    ::SetFileAttributesW(ours.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The replaced file's security, attributes and creation time go to the new one.
    if (::ReplaceFileW(target.c_str(), ours.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                       nullptr, nullptr))
        return done();
    const DWORD e = ::GetLastError();
    // ERROR_UNABLE_TO_MOVE_REPLACEMENT(_2): the old file is gone or renamed aside and the new
    // one kept its name; any other failure left both as they were.
    if (e == ERROR_UNABLE_TO_MOVE_REPLACEMENT || e == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 ||
        e == ERROR_INVALID_FUNCTION || e == ERROR_NOT_SUPPORTED) {
        // A file system that cannot replace gets a plain move over the old file.
        if (::MoveFileExW(ours.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return done();
        return failed(fromWin32(::GetLastError()));
    }
    return failed(fromWin32(e));
}

} // namespace tevran
