// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "faultsupport.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <exception>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace faults {

// Makes operating-system failures happen for real, so that tests can watch how file code copes.
// Giving up root, entering a mount namespace and limiting file size alter the calling process
// itself, so they belong in a body run by inChild, which forks and turns the child's end into a
// number. The injected faults instead live in a preloaded library: loadFaultShim restarts the
// program with it, and later calls find its functions through dlsym. A test that could not set up
// its conditions calls noteUnprepared, which exitCode reports at the end.
int inChild(const std::function<int()> &body)
{
    // Text still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return 999;
    if (pid == 0) {
        // With the signal ignored, a write past the limit set by limitFileSize fails with EFBIG
        // instead of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // Nothing may leave the child but its exit code: an exception that got out would run
        // the rest of the tests in the child, which then waits for good on a test thread that
        // only the parent has.
        int rc = ChildThrew;
        try {
            rc = body();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "the child threw: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "the child threw\n");
        }
        // _exit does not flush stdio buffers, so this must come first.
        std::fflush(stderr);
        ::_exit(rc);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Exit codes end at 255, so signals get their own range: a child killed by SIGKILL (9) gives
    // 1009, and 999 stays free for a failed fork.
    if (WIFSIGNALED(status))
        return 1000 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

bool becomeNobody()
{
    // The user id goes last, because without root the process may no longer change its groups.
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
           ::geteuid() == 65534;
}

bool canGiveAway(const QString &folder)
{
    QByteArray name = QFile::encodeName(folder) + "/give-away-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    // The tests give files to root and to nobody (uid 65534): both must be possible, which
    // for a user running as either of them means being able to give it to the other.
    const bool given = ::fchown(fd, 65534, 65534) == 0 && ::fchown(fd, 0, 0) == 0;
    ::close(fd);
    ::unlink(name.constData());
    return given;
}

static bool writeProc(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return false;
    // The kernel takes an id map in a single write, so a short write counts as failure and is not
    // continued.
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

QString mountSmallTmpfs(const QString &folder, qint64 bytes)
{
    // Read before unshare: in a new user namespace without a map, both calls would return the
    // overflow id.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        // Without the privilege for a mount namespace alone, a user namespace created along with
        // it grants that privilege inside. The kernel refuses this to a process with several
        // threads; a freshly forked child has one.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return QStringLiteral("neither a mount namespace nor a user namespace: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        // An unprivileged process may write gid_map only after setgroups is denied. The result is
        // not checked here, as the gid_map write below fails if this was needed and did not
        // happen.
        writeProc("/proc/self/setgroups", "deny");
        if (!writeProc("/proc/self/uid_map",
                       QByteArray::number(uid) + " " + QByteArray::number(uid) + " 1") ||
            !writeProc("/proc/self/gid_map",
                       QByteArray::number(gid) + " " + QByteArray::number(gid) + " 1"))
            return QStringLiteral("could not map the user into the new namespace");
    }
    // Mounts can be shared with the parent namespace; making them private keeps the tmpfs from
    // appearing outside.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("could not make the mounts private");
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) !=
        0)
        return QStringLiteral("could not mount a tmpfs: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

QString remountReadOnly(const QString &folder)
{
    // Works on the mount made by mountSmallTmpfs, so it has to run in the same namespace, after
    // any files the test needs are written.
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                nullptr) != 0)
        return QStringLiteral("could not make the tmpfs read-only: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

bool limitFileSize(qint64 bytes)
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    // Only the soft limit changes; setrlimit fails if bytes is above the hard limit.
    limit.rlim_cur = rlim_t(bytes);
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

qint64 freeBytes(const QString &folder)
{
    struct statvfs s;
    if (::statvfs(QFile::encodeName(folder).constData(), &s) != 0)
        return -1;
    // f_bavail counts blocks of f_frsize bytes open to ordinary users: 256 blocks of 4096 give
    // 1048576.
    return qint64(s.f_bavail) * qint64(s.f_frsize);
}

void loadFaultShim(char **argv)
{
    // The variable survives execv, so a restarted program in which the library did not load
    // carries on instead of restarting forever.
    if (faultShimLoaded() || std::getenv("TEVRAN_FAULT_SHIM_TRIED"))
        return;
    // Beside the test's own executable, so that a copy of the build folder works as well.
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return;
    // readlink writes no terminating zero; the buffer kept one byte spare for it.
    self[n] = 0;
    QByteArray shim(self, n);
    shim = shim.left(shim.lastIndexOf('/') + 1) + "tevran_fsfaults.so";
    if (::access(shim.constData(), R_OK) != 0)
        return;
    // Libraries already preloaded stay in the list, behind the shim.
    const char *old = std::getenv("LD_PRELOAD");
    const QByteArray preload = old && *old ? shim + ':' + old : shim;
    ::setenv("LD_PRELOAD", preload.constData(), 1);
    ::setenv("TEVRAN_FAULT_SHIM_TRIED", "1", 1);
    ::execv(self, argv);
    // Running on without the shim: the tests that need it skip.
}

bool faultShimLoaded()
{
    return ::dlsym(RTLD_DEFAULT, "tevran_fsfaults_loaded") != nullptr;
}

static std::function<void()> s_beforeFileSync;

bool beforeFileSync(std::function<void()> action)
{
    using SetFn = void (*)(void (*)());
    const auto set =
        reinterpret_cast<SetFn>(::dlsym(RTLD_DEFAULT, "tevran_fsfaults_before_file_sync"));
    if (!set)
        return false;
    // The library takes a plain function pointer, which cannot carry captures, so the action is
    // kept in a static that the captureless lambda calls. An empty action passes null to the
    // library.
    s_beforeFileSync = std::move(action);
    set(s_beforeFileSync ? +[] { s_beforeFileSync(); } : nullptr);
    return true;
}

int injectedFailures()
{
    using CountFn = int (*)();
    const auto count = reinterpret_cast<CountFn>(::dlsym(RTLD_DEFAULT, "tevran_fsfaults_injected"));
    // -1 means the library is not loaded, as distinct from 0 failures injected.
    return count ? count() : -1;
}

bool faultsRequired()
{
    return qEnvironmentVariable("TEVRAN_REQUIRE_FAULTS") == QLatin1String("1");
}

static bool s_unprepared = false;

void noteUnprepared()
{
    s_unprepared = true;
}

int exitCode(int qtestResult)
{
    // A real test failure takes precedence over missing preparation.
    if (qtestResult != 0)
        return qtestResult;
    return s_unprepared ? UnpreparedExitCode : 0;
}

bool waitForClockPast(const QString &path)
{
    // Change time is set by the kernel and cannot be chosen by a program, so a new file's value
    // shows where the file system's clock stands. The pair compares seconds first, then
    // nanoseconds.
    const auto changeTime = [](const QString &file) {
        struct stat st = {};
        ::stat(QFile::encodeName(file).constData(), &st);
        return std::pair(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    };
    const auto changed = changeTime(path);
    const QString probe = path + QStringLiteral(".saat");
    for (int i = 0; i < 3000; ++i) { // a few seconds at most, for a clock of whole seconds
        if (!writeFile(probe, "x"))
            return false;
        const bool moved = changeTime(probe) > changed;
        QFile::remove(probe);
        if (moved)
            return true;
        ::usleep(1000);
    }
    return false;
}

// Frees a test stuck opening a FIFO for reading. The thread sleeps until stop is called or ten
// seconds pass, then opens the write end every 50 ms until stopped.
FifoWatchdog::FifoWatchdog(const QString &fifo) : m_fifo(QFile::encodeName(fifo))
{
    m_thread = std::thread([this] {
        std::unique_lock lock(m_mutex);
        std::chrono::milliseconds wait = std::chrono::seconds(10);
        // wait_for returns the predicate's value, so the body runs only on a timeout with m_done
        // still false.
        while (!m_wake.wait_for(lock, wait, [this] { return m_done; })) {
            m_fired = true;
            // A reader waiting in open lets this open succeed, and goes on to find no data.
            if (const int fd = ::open(m_fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                fd >= 0)
                ::close(fd);
            wait = std::chrono::milliseconds(50);
        }
    });
}

FifoWatchdog::~FifoWatchdog()
{
    stop();
}

bool FifoWatchdog::stop()
{
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the thread's
        // check of it and its going to sleep.
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_wake.notify_all();
    // The destructor calls stop again after a test has; by then the thread is no longer joinable.
    // After the join, m_fired can be read without the lock.
    if (m_thread.joinable())
        m_thread.join();
    return m_fired;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // QFile buffers writes, so a full disk may show only at flush.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() &&
           f.flush();
}

QStringList entries(const QString &folder)
{
    // Hidden and System also bring in dot files, FIFOs and broken links, so leftovers of those
    // kinds show up too.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace faults
