// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "systemfile.h"

#include "place.h"
#include "win32calls.h"

#include <QDir>
#include <cerrno>
#include <utility>

namespace tevran::os {

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::intptr_t NoHandle = -1; // INVALID_HANDLE_VALUE

StoreStatus folderNotFile()
{
    return {StoreError::NotRegularFile, EISDIR};
}

/// Opens what a path names for its status alone, refusing a folder before it is opened and
/// anything but a file on a disk (a device, a pipe) after.
HANDLE openForStatus(const QString &path, StoreStatus &why)
{
    const std::wstring name = widePath(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        why = fromWin32(::GetLastError());
        return INVALID_HANDLE_VALUE;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        why = folderNotFile();
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE h = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = fromWin32(::GetLastError());
        return h;
    }
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        why = {StoreError::NotRegularFile, 0};
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

} // namespace

StoreStatus fromWin32(DWORD error)
{
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return {StoreError::DiskFull, ENOSPC};
    case ERROR_FILE_TOO_LARGE:
        return {StoreError::FileTooLarge, EFBIG};
    case ERROR_ACCESS_DENIED:
        return {StoreError::PermissionDenied, EACCES};
    case ERROR_WRITE_PROTECT:
        return {StoreError::ReadOnlyDisk, EROFS};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return {StoreError::NotFound, ENOENT};
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
        // Another program holds the file open in a way that keeps it from being replaced.
        return {StoreError::InUse, EBUSY};
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return {StoreError::OutOfMemory, ENOMEM};
    case ERROR_CANT_RESOLVE_FILENAME:
        return {StoreError::IoError, ELOOP};
    default:
        return {StoreError::IoError, EIO};
    }
}

std::wstring widePath(const QString &path)
{
    // Whole paths: ReplaceFileW under Wine takes the folder of a bare "TEVRAN.TXT" as empty
    // and fails, and a whole path leaves no doubt about the folder meant.
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(path)))
        .toStdWString();
}

StoreStatus identityOfHandle(HANDLE handle, FileIdentity &out)
{
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    if (!::GetFileInformationByHandle(handle, &info) ||
        !::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        out = {};
        return fromWin32(::GetLastError());
    }
    out.known = true;
    out.volume = info.dwVolumeSerialNumber;
    out.index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    out.size = (std::int64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    out.modified = basic.LastWriteTime.QuadPart;
    out.changed = basic.ChangeTime.QuadPart;
    return {};
}

StoreStatus writeAllTo(HANDLE handle, const char *data, qint64 size, bool atEnd)
{
    while (size > 0) {
        const DWORD piece = DWORD(qMin<qint64>(size, 1 << 30));
        DWORD n = 0;
        OVERLAPPED end = {};
        // Both offsets all ones: at the end of the file, whatever its size is by then.
        end.Offset = 0xFFFFFFFF;
        end.OffsetHigh = 0xFFFFFFFF;
        if (!::WriteFile(handle, data, piece, &n, atEnd ? &end : nullptr))
            return fromWin32(::GetLastError());
        if (n == 0)
            return {StoreError::IoError, EIO};
        data += n;
        size -= n;
    }
    return {};
}

PathStatus probe(const QString &path)
{
    PathStatus p;
    const HANDLE h = openForStatus(path, p.status);
    if (h == INVALID_HANDLE_VALUE)
        return p;
    p.status = identityOfHandle(h, p.identity);
    ::CloseHandle(h);
    const DWORD attributes = ::GetFileAttributesW(widePath(path).c_str());
    p.readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    return p;
}

StoreStatus File::open(const Place &place, Mode mode)
{
    return open(place.path(), mode);
}

StoreStatus File::create(const Place &place, bool sync)
{
    return create(place.path(), sync);
}

File::File(File &&other) noexcept : m_handle(std::exchange(other.m_handle, NoHandle)) {}

File &File::operator=(File &&other) noexcept
{
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, NoHandle);
    }
    return *this;
}

File::~File()
{
    close();
}

bool File::isOpen() const
{
    return m_handle != NoHandle;
}

void File::close()
{
    if (m_handle != NoHandle)
        ::CloseHandle(asHandle(m_handle));
    m_handle = NoHandle;
}

StoreStatus File::open(const QString &path, Mode mode)
{
    close();
    const std::wstring name = widePath(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return folderNotFile();
    // Shared for reading, writing and deleting, so that neither another program nor this
    // program's own replace of the file is kept waiting by it.
    const DWORD access =
        mode == Mode::Read ? GENERIC_READ : GENERIC_READ | FILE_WRITE_DATA | FILE_APPEND_DATA;
    const DWORD disposition = mode == Mode::AppendCreate ? OPEN_ALWAYS : OPEN_EXISTING;
    const HANDLE h = ::CreateFileW(name.c_str(), access, ShareAll, nullptr, disposition,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return fromWin32(::GetLastError());
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        return {StoreError::NotRegularFile, 0};
    }
    m_handle = fromHandle(h);
    return {};
}

bool folderRemoved(const QString &)
{
    // Windows removes no folder that a process works in, and a removed one is not opened.
    return false;
}

qint64 wholeWriteSize()
{
    // Nothing says how much of a write a killed process leaves: every append that may be cut
    // is marked.
    return 0;
}

StoreStatus File::create(const QString &path, bool sync)
{
    close();
    const HANDLE h = ::CreateFileW(widePath(path).c_str(), GENERIC_WRITE, ShareAll, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = ::GetLastError();
        if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS)
            return {StoreError::IoError, EEXIST};
        return fromWin32(e);
    }
    m_handle = fromHandle(h);
    if (!sync)
        return {};
    return ::FlushFileBuffers(h) ? StoreStatus{} : fromWin32(::GetLastError());
}

StoreStatus File::identity(FileIdentity &out) const
{
    return identityOfHandle(asHandle(m_handle), out);
}

StoreStatus File::read(char *data, qint64 size, qint64 &got)
{
    DWORD n = 0;
    got = 0;
    if (!::ReadFile(asHandle(m_handle), data, DWORD(qMin<qint64>(size, 1 << 30)), &n, nullptr))
        return {StoreError::ReadFailed, fromWin32(::GetLastError()).sysError};
    got = n;
    return {};
}

StoreStatus File::readAt(qint64 offset, char *data, qint64 size, qint64 &got) const
{
    // A positioned read of a handle opened for plain reading moves its position: it is put
    // back, so that reading on goes on from where it was.
    const HANDLE h = asHandle(m_handle);
    LARGE_INTEGER zero = {}, position = {};
    if (!::SetFilePointerEx(h, zero, &position, FILE_CURRENT))
        return {StoreError::ReadFailed, fromWin32(::GetLastError()).sysError};
    OVERLAPPED at = {};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD n = 0;
    got = 0;
    const BOOL ok = ::ReadFile(h, data, DWORD(qMin<qint64>(size, 1 << 30)), &n, &at);
    const DWORD e = ::GetLastError();
    ::SetFilePointerEx(h, position, nullptr, FILE_BEGIN);
    if (!ok && e != ERROR_HANDLE_EOF)
        return {StoreError::ReadFailed, fromWin32(e).sysError};
    got = ok ? n : 0;
    return {};
}

StoreStatus File::write(QByteArrayView bytes)
{
    return writeAllTo(asHandle(m_handle), bytes.data(), bytes.size(), true);
}

StoreStatus File::syncData()
{
    return ::FlushFileBuffers(asHandle(m_handle)) ? StoreStatus{} : fromWin32(::GetLastError());
}

StoreStatus File::truncate(qint64 size)
{
    const HANDLE h = asHandle(m_handle);
    LARGE_INTEGER at;
    at.QuadPart = size;
    if (!::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) || !::SetEndOfFile(h))
        return fromWin32(::GetLastError());
    return {};
}

std::int64_t File::timeStep() const
{
    // NTFS may put off stamping a write: nothing is known.
    return 0;
}

std::int64_t timeNow()
{
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    return (std::int64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

bool File::stillNamedBy(const QString &path) const
{
    FileIdentity mine;
    const PathStatus named = probe(path);
    return named.status.ok() && identity(mine).ok() && named.identity.volume == mine.volume &&
           named.identity.index == mine.index;
}

} // namespace tevran::os
