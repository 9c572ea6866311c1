// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// The lock that makes two writers take turns lives in a lock file beside the dictionary: only
// those who may write the dictionary can take it, and a lock file that is a link, not a file,
// or another user's is refused rather than used.
#include "dictionary.h"
#include "dictionaryfile.h"
#include "faultsupport.h"
#include "folderlock.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tevran;
using namespace Qt::StringLiterals;
using faults::readFile;
using faults::writeFile;

namespace {

int waitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// The ways the user who runs the test can reach the lock file with locks of their own: every
// one of them must fail for a user who may only read the dictionary.
enum Grip : char
{
    Held = 'h',       ///< the reader holds all it could take
    LockOpened = 'o', ///< the reader could open the lock file: a fault
    Unprepared = 'u', ///< the reader could not be made
};

} // namespace

class LockFileTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void readerCannotHoldWrites();
    void lockFileLikeTheFile_data();
    void lockFileLikeTheFile();
    void lockFileBeforeTheFile();
    void plantedLockFileRefused_data();
    void plantedLockFileRefused();

private:
    QString file() const { return m_dir->filePath(u"TEVRAN.TXT"_s); }
    QString lockFile() const { return FolderLock::lockFilePath(file()); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void LockFileTest::initTestCase()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

void LockFileTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Another user who may read the folder and the dictionary takes every lock they can get (the
// folder's own, the dictionary's, and the lock file's if it opens): the owner's writes, which
// wait for nobody here, go through all the same.
void LockFileTest::readerCannotHoldWrites()
{
    if (!faults::canGiveAway(m_dir->path()))
        SKIP_UNPREPARED(QStringLiteral("no process here can become another user (not root, or "
                                       "a user namespace that maps no other user)"));
    QVERIFY(writeFile(file(), "ARI\r\n"));
    QCOMPARE(::chmod(QFile::encodeName(file()).constData(), 0644), 0);
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
    Dictionary d;
    DictionaryFile f(file());
    QVERIFY(f.readAll(d).status.ok());
    QVERIFY(QFileInfo::exists(lockFile()));

    int held[2], go[2];
    QCOMPARE(::pipe(held), 0);
    QCOMPARE(::pipe(go), 0);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t reader = ::fork();
    QVERIFY(reader >= 0);
    if (reader == 0) {
        ::close(held[0]);
        ::close(go[1]);
        char grip = Held;
        if (!faults::becomeNobody()) {
            grip = Unprepared;
        } else {
            const int folder = ::open(QFile::encodeName(m_dir->path()).constData(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int dictionary = ::open(QFile::encodeName(file()).constData(), O_RDONLY);
            struct flock whole = {};
            whole.l_type = F_RDLCK;
            const bool gotHold = folder >= 0 && ::flock(folder, LOCK_EX) == 0 && dictionary >= 0 &&
                                 ::fcntl(dictionary, F_OFD_SETLK, &whole) == 0;
            const QByteArray lock = QFile::encodeName(lockFile());
            if (!gotHold)
                grip = Unprepared;
            else if (::open(lock.constData(), O_RDONLY) >= 0 ||
                     ::open(lock.constData(), O_RDWR) >= 0)
                grip = LockOpened;
        }
        char c = 0;
        if (::write(held[1], &grip, 1) != 1 || ::read(go[0], &c, 1) < 0)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(held[1]);
    ::close(go[0]);
    auto finish = qScopeGuard([&] {
        ::close(go[1]);
        ::close(held[0]);
        waitFor(reader);
    });
    char grip = 0;
    QCOMPARE(::read(held[0], &grip, 1), ssize_t(1));
    if (grip == Unprepared)
        SKIP_UNPREPARED(u"the other user could not be made, or could not lock the folder"_s);
    QCOMPARE(grip, char(Held));

    f.setLockWait(0);
    d.append(3, "CAM");
    QCOMPARE(f.TEVRAN_KAYDET(d).error, StoreError::None);
    QCOMPARE(f.append("DAL").error, StoreError::None);
    QCOMPARE(readFile(file()), QByteArray("ARI\r\nCAM\r\nDAL\r\n"));
}

void LockFileTest::lockFileLikeTheFile_data()
{
    // The dictionary's mode and owner (65534 is another user, -1 the test's own), and the
    // lock file's mode: only those the dictionary lets write may open it at all.
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("owner");
    QTest::addColumn<int>("lockMode");
    QTest::addRow("private") << 0600 << -1 << 0600;
    QTest::addRow("readable by all") << 0644 << -1 << 0600;
    QTest::addRow("readable by the group") << 0640 << -1 << 0600;
    QTest::addRow("writable by the group") << 0664 << -1 << 0660;
    QTest::addRow("writable by all") << 0666 << -1 << 0666;
    QTest::addRow("another user's, written by root") << 0664 << 65534 << 0660;
}

// The lock file is made with the dictionary's owner and group, and follows its rights.
void LockFileTest::lockFileLikeTheFile()
{
    QFETCH(int, fileMode);
    QFETCH(int, owner);
    QFETCH(int, lockMode);
    const QByteArray p = QFile::encodeName(file());
    QVERIFY(writeFile(file(), "ARI\r\n"));
    if (owner >= 0) {
        if (!faults::canGiveAway(m_dir->path()))
            SKIP_UNPREPARED(QStringLiteral("no file can be given to another user here"));
        QCOMPARE(::chown(p.constData(), uid_t(owner), gid_t(owner)), 0);
    }
    QCOMPARE(::chmod(p.constData(), mode_t(fileMode)), 0);
    Dictionary d;
    DictionaryFile f(file());
    QVERIFY(f.readAll(d).status.ok());
    QVERIFY(f.append("BAL").ok());
    struct stat dictionary, lock;
    QCOMPARE(::stat(p.constData(), &dictionary), 0);
    QCOMPARE(::lstat(QFile::encodeName(lockFile()).constData(), &lock), 0);
    QVERIFY(S_ISREG(lock.st_mode));
    QCOMPARE(int(lock.st_mode & 07777), lockMode);
    QCOMPARE(lock.st_uid, dictionary.st_uid);
    QCOMPARE(lock.st_gid, dictionary.st_gid);

    // A file whose rights were narrowed since narrows the lock file with them.
    QCOMPARE(::chmod(p.constData(), 0644), 0);
    DictionaryFile again(file());
    QVERIFY(again.readAll(d).status.ok());
    QVERIFY(again.append("CAM").ok());
    QCOMPARE(::lstat(QFile::encodeName(lockFile()).constData(), &lock), 0);
    QCOMPARE(int(lock.st_mode & 07777), 0600);
}

// Made before the file it locks, the lock file is the user's alone whatever the umask lets a
// new file have: another user who opened it then could hold a read lock on it for ever.
void LockFileTest::lockFileBeforeTheFile()
{
    const mode_t umask = ::umask(0);
    const auto restore = qScopeGuard([umask] { ::umask(umask); });
    DictionaryFile f(file());
    QVERIFY(f.ensureExists().ok());
    QVERIFY(QFileInfo::exists(file()));
    struct stat lock;
    QCOMPARE(::lstat(QFile::encodeName(lockFile()).constData(), &lock), 0);
    QCOMPARE(int(lock.st_mode & 07777), 0600);
}

void LockFileTest::plantedLockFileRefused_data()
{
    // What stands at the lock file's name before TEVRAN writes, and whether it is refused.
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("refused");
    QTest::addRow("a link to another file") << u"link"_s << true;
    QTest::addRow("a dangling link") << u"dangling"_s << true;
    QTest::addRow("a folder") << u"folder"_s << true;
    QTest::addRow("a FIFO") << u"fifo"_s << true;
    QTest::addRow("a user's who may not write the file") << u"foreign"_s << true;
    QTest::addRow("a user's who may write the file") << u"writer"_s << false;
}

// A lock file that is not a plain file of someone who may write the dictionary is never used:
// a link would lock, create or change a file elsewhere, and another user's file would be theirs
// to hold for ever. The write is refused and says why; nothing is written anywhere.
void LockFileTest::plantedLockFileRefused()
{
    QFETCH(QString, planted);
    QFETCH(bool, refused);
    const QByteArray lock = QFile::encodeName(lockFile());
    const QString elsewhere = m_dir->filePath(u"elsewhere.txt"_s);
    QVERIFY(writeFile(file(), "ARI\r\n"));
    QCOMPARE(::chmod(QFile::encodeName(file()).constData(), 0644), 0);
    QVERIFY(writeFile(elsewhere, "başka\n"));
    if (planted == u"link") {
        QCOMPARE(::symlink("elsewhere.txt", lock.constData()), 0);
    } else if (planted == u"dangling") {
        QCOMPARE(::symlink("nowhere.txt", lock.constData()), 0);
    } else if (planted == u"folder") {
        QCOMPARE(::mkdir(lock.constData(), 0700), 0);
    } else if (planted == u"fifo") {
        QCOMPARE(::mkfifo(lock.constData(), 0600), 0);
    } else {
        if (!faults::canGiveAway(m_dir->path()))
            SKIP_UNPREPARED(QStringLiteral("no file can be given to another user here"));
        QVERIFY(writeFile(lockFile(), {}));
        QCOMPARE(::chown(lock.constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(lock.constData(), 0666), 0);
        // Only the file's bits can make that user one who may write it.
        if (planted == u"writer")
            QCOMPARE(::chmod(QFile::encodeName(file()).constData(), 0666), 0);
    }
    struct stat before;
    QCOMPARE(::lstat(lock.constData(), &before), 0);

    Dictionary d;
    DictionaryFile f(file());
    QVERIFY(f.readAll(d).status.ok());
    const StoreError expected = refused ? StoreError::ForeignLock : StoreError::None;
    d.append(3, "CAM");
    QCOMPARE(f.TEVRAN_KAYDET(d).error, expected);
    QCOMPARE(f.append("DAL").error, expected);
    QCOMPARE(readFile(file()),
             refused ? QByteArray("ARI\r\n") : QByteArray("ARI\r\nCAM\r\nDAL\r\n"));
    QCOMPARE(readFile(elsewhere), QByteArray("başka\n"));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(u"nowhere.txt"_s)));
    struct stat after;
    QCOMPARE(::lstat(lock.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    // A refused one is not touched either; an accepted one root gives the file's owner.
    if (refused) {
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
    }
}

int main(int argc, char **argv)
{
    LockFileTest test;
    return faults::exitCode(QTest::qExec(&test, argc, argv));
}
#include "tst_lockfile.moc"
