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
//   TEVRAN_FAIL_CALL=name:ERRNO[@n][,...]
//                            the call fails with that errno (EINVAL, ENOSYS, EOPNOTSUPP, EIO,
//                            EXDEV), every time, or only the n-th time since the switch was
//                            set; name is renameat2, rename (or renameat), linkat, ftruncate,
//                            or tmpfile (an open or openat with O_TMPFILE, as a file system
//                            without unnamed files answers)
//   TEVRAN_CREATE_LOG=path   every open that makes a file appends "mode path" (mode in octal)
//                            to that log, so that a test sees with which rights a file was born
//   TEVRAN_FAIL_READ_AT=offset
//                            a positioned read (pread) of the byte at that offset fails with
//                            EIO, whichever thread makes it: a bad spot of the disk, with good
//                            bytes on both sides
//   TEVRAN_STAT_SAYS_REGULAR=1
//                            stat by name shows a FIFO or a socket as a regular file, as when
//                            one is put in a file's place between a look and an open; fstat
//                            still tells the truth
//
// tevran_fsfaults_injected() counts the calls failed on TEVRAN_FAIL_CALL's demand, so that a test
// knows its fault was made; tevran_fsfaults_before_file_sync(f) makes every fsync of a regular file
// call f first, so that a test acts while a rewrite's new version is written and not yet checked
// (nullptr: no more).
//
// Built without a large-file offset setting, so that stat and stat64 are the two symbols they
// are named.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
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
using HookFn = void (*)();

HookFn beforeFileSync = nullptr;
int injections = 0;

bool isRegular(int fd)
{
    static const FstatFn realFstat = next<FstatFn>("fstat");
    struct stat st;
    return realFstat && realFstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

int errnoNamed(const std::string &name)
{
    static const struct
    {
        const char *name;
        int value;
    } known[] = {{"EINVAL", EINVAL},
                 {"ENOSYS", ENOSYS},
                 {"EOPNOTSUPP", EOPNOTSUPP},
                 {"EIO", EIO},
                 {"EXDEV", EXDEV}};
    for (const auto &k : known)
        if (name == k.name)
            return k.value;
    return EIO;
}

// The errno that TEVRAN_FAIL_CALL asks of this call of `call`, or 0 to let it through. Calls are
// counted from the moment the switch took its present value.
int injected(const char *call)
{
    static std::string seen;
    static int calls[5] = {};
    static const char *const names[5] = {"renameat2", "rename", "linkat", "tmpfile", "ftruncate"};
    const char *v = std::getenv("TEVRAN_FAIL_CALL");
    const std::string now = v ? v : "";
    if (now != seen) {
        seen = now;
        std::memset(calls, 0, sizeof calls);
    }
    int index = 0;
    while (index < 5 && std::strcmp(names[index], call) != 0)
        ++index;
    if (now.empty() || index == 5)
        return 0;
    const int count = ++calls[index];
    for (size_t from = 0; from < now.size();) {
        size_t to = now.find(',', from);
        if (to == std::string::npos)
            to = now.size();
        const std::string item = now.substr(from, to - from);
        from = to + 1;
        const size_t colon = item.find(':');
        if (colon == std::string::npos || item.compare(0, colon, call) != 0)
            continue;
        const size_t at = item.find('@', colon);
        const std::string error =
            item.substr(colon + 1, at == std::string::npos ? at : at - colon - 1);
        if (at == std::string::npos || std::atoi(item.c_str() + at + 1) == count) {
            ++injections;
            return errnoNamed(error);
        }
    }
    return 0;
}

template <typename St> int regularForAFifo(int rc, St *st)
{
    if (rc == 0 && st && asked("TEVRAN_STAT_SAYS_REGULAR", "1") &&
        (S_ISFIFO(st->st_mode) || S_ISSOCK(st->st_mode)))
        st->st_mode = (st->st_mode & 07777) | S_IFREG;
    return rc;
}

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

int syncOrFail(SyncFn real, int fd, bool isFsync)
{
    if (isFsync && beforeFileSync && isRegular(fd))
        beforeFileSync();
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
    return syncOrFail(real, fd, true);
}

__attribute__((visibility("default"))) int fdatasync(int fd)
{
    static const SyncFn real = next<SyncFn>("fdatasync");
    return syncOrFail(real, fd, false);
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
    return regularForAFifo(status(real ? real(path, st) : (errno = ENOSYS, -1), st), st);
}

__attribute__((visibility("default"))) int stat64(const char *path, struct stat64 *st) noexcept
{
    static const Stat64Fn real = next<Stat64Fn>("stat64");
    return regularForAFifo(status(real ? real(path, st) : (errno = ENOSYS, -1), st), st);
}

__attribute__((visibility("default"))) int tevran_fsfaults_injected()
{
    return injections;
}

__attribute__((visibility("default"))) void tevran_fsfaults_before_file_sync(HookFn hook)
{
    beforeFileSync = hook;
}

__attribute__((visibility("default"))) int renameat2(int oldDir, const char *oldPath, int newDir,
                                                     const char *newPath, unsigned flags) noexcept
{
    using Fn = int (*)(int, const char *, int, const char *, unsigned);
    static const Fn real = next<Fn>("renameat2");
    if (const int e = injected("renameat2")) {
        errno = e;
        return -1;
    }
    return real ? real(oldDir, oldPath, newDir, newPath, flags) : (errno = ENOSYS, -1);
}

__attribute__((visibility("default"))) int rename(const char *oldPath, const char *newPath) noexcept
{
    using Fn = int (*)(const char *, const char *);
    static const Fn real = next<Fn>("rename");
    if (const int e = injected("rename")) {
        errno = e;
        return -1;
    }
    return real ? real(oldPath, newPath) : (errno = ENOSYS, -1);
}

__attribute__((visibility("default"))) int renameat(int oldDir, const char *oldPath, int newDir,
                                                    const char *newPath) noexcept
{
    using Fn = int (*)(int, const char *, int, const char *);
    static const Fn real = next<Fn>("renameat");
    if (const int e = injected("rename")) {
        errno = e;
        return -1;
    }
    return real ? real(oldDir, oldPath, newDir, newPath) : (errno = ENOSYS, -1);
}

__attribute__((visibility("default"))) int linkat(int oldDir, const char *oldPath, int newDir,
                                                  const char *newPath, int flags) noexcept
{
    using Fn = int (*)(int, const char *, int, const char *, int);
    static const Fn real = next<Fn>("linkat");
    if (const int e = injected("linkat")) {
        errno = e;
        return -1;
    }
    return real ? real(oldDir, oldPath, newDir, newPath, flags) : (errno = ENOSYS, -1);
}

__attribute__((visibility("default"))) int ftruncate(int fd, off_t length) noexcept
{
    using Fn = int (*)(int, off_t);
    static const Fn real = next<Fn>("ftruncate");
    if (const int e = injected("ftruncate")) {
        errno = e;
        return -1;
    }
    return real ? real(fd, length) : (errno = ENOSYS, -1);
}

__attribute__((visibility("default"))) int ftruncate64(int fd, off64_t length) noexcept
{
    using Fn = int (*)(int, off64_t);
    static const Fn real = next<Fn>("ftruncate64");
    if (const int e = injected("ftruncate")) {
        errno = e;
        return -1;
    }
    return real ? real(fd, length) : (errno = ENOSYS, -1);
}

// Whether TEVRAN_FAIL_READ_AT asks this positioned read to fail.
bool readFails(long long offset, size_t size)
{
    const char *v = std::getenv("TEVRAN_FAIL_READ_AT");
    if (!v || !*v)
        return false;
    const long long bad = std::atoll(v);
    return offset <= bad && bad < offset + (long long)size;
}

__attribute__((visibility("default"))) ssize_t pread(int fd, void *data, size_t size, off_t offset)
{
    using Fn = ssize_t (*)(int, void *, size_t, off_t);
    static const Fn real = next<Fn>("pread");
    if (readFails(offset, size)) {
        errno = EIO;
        return -1;
    }
    return real ? real(fd, data, size, offset) : (errno = ENOSYS, -1);
}

__attribute__((visibility("default"))) ssize_t pread64(int fd, void *data, size_t size,
                                                       off64_t offset)
{
    using Fn = ssize_t (*)(int, void *, size_t, off64_t);
    static const Fn real = next<Fn>("pread64");
    if (readFails(offset, size)) {
        errno = EIO;
        return -1;
    }
    return real ? real(fd, data, size, offset) : (errno = ENOSYS, -1);
}

// open and open64 are one call here, and so are openat and openat64; both names are taken so
// that either spelling is caught.
using OpenFn = int (*)(const char *, int, ...);
using OpenAtFn = int (*)(int, const char *, int, ...);

/// The fault or the log an open asks for: an errno to fail with, or 0 to let it through.
static int openFault(const char *path, int flags, mode_t mode)
{
    if (const char *log = std::getenv("TEVRAN_CREATE_LOG"); log && (flags & O_CREAT)) {
        if (std::FILE *f = std::fopen(log, "a")) {
            std::fprintf(f, "%o %s\n", unsigned(mode), path);
            std::fclose(f);
        }
    }
    if ((flags & O_TMPFILE) == O_TMPFILE)
        return injected("tmpfile");
    return 0;
}

static int openOrFail(OpenFn real, const char *path, int flags, mode_t mode)
{
    if (const int e = openFault(path, flags, mode)) {
        errno = e;
        return -1;
    }
    return real ? real(path, flags, mode) : (errno = ENOSYS, -1);
}

static int openAtOrFail(OpenAtFn real, int dir, const char *path, int flags, mode_t mode)
{
    if (const int e = openFault(path, flags, mode)) {
        errno = e;
        return -1;
    }
    return real ? real(dir, path, flags, mode) : (errno = ENOSYS, -1);
}

// The mode an open passes only when it makes a file.
#define TEVRAN_OPEN_MODE(flags, mode)                                                              \
    mode_t mode = 0;                                                                               \
    if (((flags)&O_CREAT) || ((flags)&O_TMPFILE) == O_TMPFILE) {                                   \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        mode = mode_t(va_arg(args, int));                                                          \
        va_end(args);                                                                              \
    }

#define TEVRAN_OPEN(name)                                                                          \
    __attribute__((visibility("default"))) int name(const char *path, int flags, ...)              \
    {                                                                                              \
        TEVRAN_OPEN_MODE(flags, mode)                                                              \
        static const OpenFn real = next<OpenFn>(#name);                                            \
        return openOrFail(real, path, flags, mode);                                                \
    }

#define TEVRAN_OPENAT(name)                                                                        \
    __attribute__((visibility("default"))) int name(int dir, const char *path, int flags, ...)     \
    {                                                                                              \
        TEVRAN_OPEN_MODE(flags, mode)                                                              \
        static const OpenAtFn real = next<OpenAtFn>(#name);                                        \
        return openAtOrFail(real, dir, path, flags, mode);                                         \
    }

TEVRAN_OPEN(open)
TEVRAN_OPEN(open64)
TEVRAN_OPENAT(openat)
TEVRAN_OPENAT(openat64)

} // extern "C"
