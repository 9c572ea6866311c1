// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "dictionary.h"
#include "dictionaryfile.h"
#include "faultsupport.h"
#include "lineformat.h"
#include "rewritten.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tevran;
using namespace Qt::StringLiterals;
using faults::entries;
using faults::readFile;
using faults::writeFile;

namespace {

// The old file: a few KB of entries, one line left without its end.
QByteArray oldContent()
{
    QByteArray bytes;
    for (int i = 0; i < 200; ++i)
        bytes += "KALEM" + QByteArray::number(i) + "\tyazı aracı\t\r\n";
    return bytes + "ZEBRA";
}

// A dictionary much larger than the old file.
void grow(Dictionary &d, int lines)
{
    for (int i = 0; i < lines; ++i)
        d.append(1, "ARMUT" + QByteArray::number(i) + "\t" + QByteArray(200, 'x') + "\t");
}

} // namespace

class FaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void rewriteFault_data();
    void rewriteFault();
    void appendFault_data();
    void appendFault();
    void unwritableFolder();
    void unreadableFile();

private:
    QString file() const { return m_dir->filePath(u"TEVRAN.TXT"_s); }
    QString prepare(const QString &fault);
    int underFault(const QString &fault, const std::function<int()> &body);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void FaultsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
}

// Inside the child: sets up the fault's folder and the old file. Returns why it cannot.
QString FaultsTest::prepare(const QString &fault)
{
    if (fault == u"disk full") {
        const QString why = faults::mountSmallTmpfs(m_dir->path(), 256 * 1024);
        if (!why.isEmpty())
            return why;
    }
    if (!writeFile(file(), oldContent()))
        return u"cannot write the old file"_s;
    return {};
}

// Runs body in a child process once the folder is prepared for the fault; 77 (a skip) when
// this machine cannot make that fault.
int FaultsTest::underFault(const QString &fault, const std::function<int()> &body)
{
    return faults::inChild([&]() -> int {
        const QString why = prepare(fault);
        if (!why.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 77;
        }
        return body();
    });
}

void FaultsTest::rewriteFault_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("error");
    QTest::addRow("file-size limit") << u"size limit"_s << int(StoreError::FileTooLarge);
    QTest::addRow("disk full") << u"disk full"_s << int(StoreError::DiskFull);
}

void FaultsTest::rewriteFault()
{
    QFETCH(QString, fault);
    QFETCH(int, error);
    const int rc = underFault(fault, [&]() -> int {
        Dictionary d;
        DictionaryFile f(file());
        CHILD_CHECK(f.readAll(d).status.ok());
        grow(d, 2000); // about 400 KB
        if (fault == u"size limit")
            CHILD_CHECK(faults::limitFileSize(100 * 1024));
        const StoreStatus s = f.TEVRAN_KAYDET(d);
        CHILD_CHECK(int(s.error) == error);
        CHILD_CHECK(readFile(file()) == oldContent());
        CHILD_CHECK(entries(m_dir->path()) == QStringList{u"TEVRAN.TXT"_s});

        // With room again the same rewrite goes through.
        if (fault == u"size limit")
            CHILD_CHECK(faults::limitFileSize(qint64(RLIM_INFINITY)));
        else
            d.clear(), d.fileLine("ARI");
        CHILD_CHECK(f.TEVRAN_KAYDET(d).ok());
        CHILD_CHECK(readFile(file()) == rewritten(d));
        return 0;
    });
    if (rc == 77)
        QSKIP("this machine lets the test mount no small file system (see the output above)");
    QCOMPARE(rc, 0);
}

void FaultsTest::appendFault_data()
{
    rewriteFault_data();
}

void FaultsTest::appendFault()
{
    QFETCH(QString, fault);
    QFETCH(int, error);
    const int rc = underFault(fault, [&]() -> int {
        Dictionary d;
        DictionaryFile f(file());
        CHILD_CHECK(f.readAll(d).status.ok());
        const qint64 oldSize = oldContent().size();
        const QString filler = m_dir->filePath(u"filler"_s);
        if (fault == u"size limit") {
            CHILD_CHECK(faults::limitFileSize(oldSize + 100));
        } else {
            // Leave a few KB free, so that the line below is cut off part-way.
            const qint64 free = faults::freeBytes(m_dir->path());
            CHILD_CHECK(free > 16 * 1024);
            writeFile(filler, QByteArray(free - 8 * 1024, 'f'));
        }
        const QByteArray line = "ZAMBAK\t" + QByteArray(64 * 1024, 'z') + "\t";
        const StoreStatus s = f.append(line);
        CHILD_CHECK(int(s.error) == error);
        CHILD_CHECK(readFile(file()) == oldContent());

        // After the failed append the next one, with room again, writes one whole line.
        if (fault == u"size limit")
            CHILD_CHECK(faults::limitFileSize(qint64(RLIM_INFINITY)));
        else
            CHILD_CHECK(QFile::remove(filler));
        CHILD_CHECK(f.append(line).ok());
        CHILD_CHECK(readFile(file()) == oldContent() + "\r\n" + line + "\r\n");
        return 0;
    });
    if (rc == 77)
        QSKIP("this machine lets the test mount no small file system (see the output above)");
    QCOMPARE(rc, 0);
}

void FaultsTest::unwritableFolder()
{
    QVERIFY(writeFile(file(), oldContent()));
    const int rc = faults::inChild([&]() -> int {
        CHILD_CHECK(faults::becomeNobody());
        Dictionary d;
        DictionaryFile f(file());
        CHILD_CHECK(f.readAll(d).status.ok());
        d.fileLine("ARI");
        CHILD_CHECK(f.TEVRAN_KAYDET(d).error == StoreError::PermissionDenied);
        CHILD_CHECK(f.append("ARI").error == StoreError::PermissionDenied);
        DictionaryFile other(m_dir->filePath(u"YENI.TXT"_s));
        CHILD_CHECK(other.ensureExists().error == StoreError::PermissionDenied);
        return 0;
    });
    QCOMPARE(rc, 0);
    QCOMPARE(readFile(file()), oldContent());
    QCOMPARE(entries(m_dir->path()), QStringList{u"TEVRAN.TXT"_s});
}

void FaultsTest::unreadableFile()
{
    QVERIFY(writeFile(file(), oldContent()));
    QCOMPARE(::chmod(QFile::encodeName(file()).constData(), 0600), 0);
    const int rc = faults::inChild([&]() -> int {
        CHILD_CHECK(faults::becomeNobody());
        Dictionary d;
        const auto report = DictionaryFile(file()).readAll(d);
        CHILD_CHECK(report.status.error == StoreError::PermissionDenied);
        CHILD_CHECK(report.linesRead == 0);
        return 0;
    });
    QCOMPARE(rc, 0);
}

QTEST_APPLESS_MAIN(FaultsTest)
#include "tst_faults.moc"
