// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "dictionary.h"
#include "dictionaryfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <set>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

using namespace tevran;
using namespace Qt::StringLiterals;

namespace {

// Every file and folder synced in this process, by device and inode.
std::set<std::pair<dev_t, ino_t>> g_synced;

void noteSynced(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) == 0)
        g_synced.insert({st.st_dev, st.st_ino});
}

std::pair<dev_t, ino_t> idOf(const QString &path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return {st.st_dev, st.st_ino};
}

} // namespace

// This program's own fsync and fdatasync stand in for the C library's, for the store's calls
// too, and note what they sync before they do it.
extern "C" int fsync(int fd)
{
    noteSynced(fd);
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    noteSynced(fd);
    return int(::syscall(SYS_fdatasync, fd));
}

class SyncTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { g_synced.clear(); }
    void creatingSyncsFileAndFolder_data();
    void creatingSyncsFileAndFolder();
    void existingFileIsNotTouched();
};

void SyncTest::creatingSyncsFileAndFolder_data()
{
    QTest::addColumn<bool>("byAppend");
    QTest::addRow("made sure it exists at start-up") << false;
    QTest::addRow("created by the first addition") << true;
}

// A new TEVRAN.TXT lasts through a power cut only when its folder is synced as well: the
// name lives in the folder.
void SyncTest::creatingSyncsFileAndFolder()
{
    QFETCH(bool, byAppend);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"TEVRAN.TXT"_s);
    DictionaryFile f(path);
    QVERIFY(byAppend ? f.append("ARI").ok() : f.ensureExists().ok());
    QVERIFY(QFile::exists(path));
    QVERIFY(g_synced.count(idOf(path)));
    QVERIFY(g_synced.count(idOf(dir.path())));
}

void SyncTest::existingFileIsNotTouched()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"TEVRAN.TXT"_s);
    QFile existing(path);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    g_synced.clear();
    QVERIFY(DictionaryFile(path).ensureExists().ok());
    QVERIFY(g_synced.empty());
}

QTEST_APPLESS_MAIN(SyncTest)
#include "tst_sync.moc"
