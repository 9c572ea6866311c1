// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Faults of the file system that no real disk makes on demand, for the fault tests: loaded with
// LD_PRELOAD, it stands in front of the C library's calls and stays out of the way until the
// environment asks for a fault, so that the store is tested as it is built, without a seam.
//
//   TEVRAN_FAIL_SYNC=file    fsync and fdatasync of a regular file fail with EIO
//   TEVRAN_FAIL_SYNC=folder  fsync of a folder fails with EIO
//   TEVRAN_FREEZE_CTIME=1    stat and fstat report the modification time as the change time,
//                            so that a test can change a file's size and nothing else of what
//                            a status shows
//
// Built without a large-file offset setting, so that stat and stat64 are the two symbols they
// are named.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename F> F next(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

bool asked(const char *variable, const char *value)
{
    const char *v = std::getenv(variable);
    return v && std::strcmp(v, value) == 0;
}

using FstatFn = int (*)(int, struct stat *);
using StatFn = int (*)(const char *, struct stat *);
using Fstat64Fn = int (*)(int, struct stat64 *);
using Stat64Fn = int (*)(const char *, struct stat64 *);
using SyncFn = int (*)(int);

// Whether a sync of fd is to fail: by the kind of file it is open on.
bool syncFails(int fd)
{
    const bool file = asked("TEVRAN_FAIL_SYNC", "file");
    const bool folder = asked("TEVRAN_FAIL_SYNC", "folder");
    if (!file && !folder)
        return false;
    static const FstatFn realFstat = next<FstatFn>("fstat");
    struct stat st;
    if (!realFstat || realFstat(fd, &st) != 0)
        return false;
    return (file && S_ISREG(st.st_mode)) || (folder && S_ISDIR(st.st_mode));
}

int syncOrFail(SyncFn real, int fd)
{
    if (syncFails(fd)) {
        errno = EIO;
        return -1;
    }
    return real ? real(fd) : (errno = ENOSYS, -1);
}

template <typename St> int status(int rc, St *st)
{
    if (rc == 0 && st && asked("TEVRAN_FREEZE_CTIME", "1"))
        st->st_ctim = st->st_mtim;
    return rc;
}

} // namespace

extern "C" {

// Found by the tests to know that the shim is in place.
__attribute__((visibility("default"))) int tevran_fsfaults_loaded = 1;

__attribute__((visibility("default"))) int fsync(int fd)
{
    static const SyncFn real = next<SyncFn>("fsync");
    return syncOrFail(real, fd);
}

__attribute__((visibility("default"))) int fdatasync(int fd)
{
    static const SyncFn real = next<SyncFn>("fdatasync");
    return syncOrFail(real, fd);
}

__attribute__((visibility("default"))) int fstat(int fd, struct stat *st) noexcept
{
    static const FstatFn real = next<FstatFn>("fstat");
    return status(real ? real(fd, st) : (errno = ENOSYS, -1), st);
}

__attribute__((visibility("default"))) int fstat64(int fd, struct stat64 *st) noexcept
{
    static const Fstat64Fn real = next<Fstat64Fn>("fstat64");
    return status(real ? real(fd, st) : (errno = ENOSYS, -1), st);
}

__attribute__((visibility("default"))) int stat(const char *path, struct stat *st) noexcept
{
    static const StatFn real = next<StatFn>("stat");
    return status(real ? real(path, st) : (errno = ENOSYS, -1), st);
}

__attribute__((visibility("default"))) int stat64(const char *path, struct stat64 *st) noexcept
{
    static const Stat64Fn real = next<Stat64Fn>("stat64");
    return status(real ? real(path, st) : (errno = ENOSYS, -1), st);
}

} // extern "C"
