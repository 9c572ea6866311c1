// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "modeoverrides.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

// Helpers for tests that make real faults happen: each fault is set up inside a forked child
// so that it also holds for root and never leaks into the test process.
namespace faults {

/// Runs body in a forked child that ignores SIGXFSZ; returns its exit code (0 = every check
/// passed, ChildThrew when body threw), or 1000 + the signal that killed it.
int inChild(const std::function<int()> &body);

/// In a child: gives up root for the unprivileged user 65534.
bool becomeNobody();

/// Whether files in folder can be given both to the unprivileged user 65534 and to root: root
/// can, root inside a user namespace that maps no other user cannot, nor can any other user.
/// Decided by trying, on a file of its own.
bool canGiveAway(const QString &folder);

/// In a child: mounts a private tmpfs of the given size on folder (as root through a mount
/// namespace, otherwise through a user namespace). Returns an empty string or why it failed.
QString mountSmallTmpfs(const QString &folder, qint64 bytes);

/// In a child, after mountSmallTmpfs: makes that file system read-only. Returns an empty string
/// or why it failed.
QString remountReadOnly(const QString &folder);

/// In a child: sets the soft file-size limit.
bool limitFileSize(qint64 bytes);

/// Free bytes on the file system of a folder.
qint64 freeBytes(const QString &folder);

/// The exit code of a fault test that could not prepare every fault it makes, so that ctest
/// shows it as skipped instead of passed.
inline constexpr int UnpreparedExitCode = 77;
/// What a forked child returns when it could not make its fault (CHILD_CHECK uses 1 to 250).
inline constexpr int ChildUnprepared = 251;
/// What a forked child returns when its body threw.
inline constexpr int ChildThrew = 252;

/// Called first in main: runs the test again with the fault shim (tevran_fsfaults.so, built
/// beside the test) loaded through LD_PRELOAD, unless it is loaded already or cannot be.
void loadFaultShim(char **argv);
/// Whether the fault shim is loaded, so that TEVRAN_FAIL_SYNC and TEVRAN_FREEZE_CTIME work.
bool faultShimLoaded();
/// With the shim loaded: calls action right before every fsync of a regular file (an empty
/// action: no more). False without the shim.
bool beforeFileSync(std::function<void()> action);
/// How many calls the shim has failed on TEVRAN_FAIL_CALL's demand so far (-1 without it).
int injectedFailures();

/// Whether every fault must be prepared (TEVRAN_REQUIRE_FAULTS=1, set on CI): a fault that
/// cannot be made then fails its test instead of skipping it.
bool faultsRequired();
/// Notes that a test skipped because its fault could not be made.
void noteUnprepared();
/// The test's exit code from QTest::qExec's: failures first, then UnpreparedExitCode when some
/// fault could not be made.
int exitCode(int qtestResult);

/// Waits until the file system's clock has moved past the file's change time, so that the next
/// change of the file shows in it (the clock it stamps files with may move in steps of a few
/// milliseconds). False when it never did.
bool waitForClockPast(const QString &path);

/// Ends a blocked open of a FIFO by opening it for writing once a read has waited far longer
/// than any read of a test file takes, and tells whether it had to: a read that waits on a FIFO
/// is a hang, which must fail its test instead of stopping the suite.
class FifoWatchdog
{
public:
    explicit FifoWatchdog(const QString &fifo);
    FifoWatchdog(const FifoWatchdog &) = delete;
    FifoWatchdog &operator=(const FifoWatchdog &) = delete;
    ~FifoWatchdog();
    /// Stops watching; true when a read had hung on the FIFO.
    bool stop();

private:
    QByteArray m_fifo;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_fired = false;
    std::thread m_thread;
};

QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);
/// Names in a folder, without . and ..
QStringList entries(const QString &folder);

} // namespace faults

/// Skips a test whose fault cannot be made here, or fails it where every fault is required.
#define SKIP_UNPREPARED(why)                                                                       \
    do {                                                                                           \
        if (faults::faultsRequired())                                                              \
            QFAIL(qPrintable(QStringLiteral("the fault could not be made, and every fault must "   \
                                            "run here: ") +                                        \
                             (why)));                                                              \
        faults::noteUnprepared();                                                                  \
        QSKIP(qPrintable(why));                                                                    \
    } while (0)

/// A check inside a child: reports the line and makes the child fail.
#define CHILD_CHECK(cond)                                                                          \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);          \
            return __LINE__ % 250 + 1;                                                             \
        }                                                                                          \
    } while (0)
