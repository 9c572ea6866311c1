// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// The Win32 file layer through the entry store, run under Wine: a dictionary in a folder with
// Turkish letters in its name, rewrites beside another program that holds the file open, and
// a folder in the dictionary's place. Each rewrite leaves the old file or the new one and
// nothing beside it.

#include "entrystore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <windows.h>

using namespace tevran;

class TestWin32File : public QObject
{
    Q_OBJECT

private slots:
    void turkishFolder();
    void rewriteBesideAnotherProgram_data();
    void rewriteBesideAnotherProgram();
    void folderInPlace();
};

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The names in the folder besides the dictionary: what a rewrite left behind. Wine's
// ReplaceFileW (not Windows's) moves the replaced file aside as rf*.tmp, which stays while a
// handle is open on it and for good when the replace fails; those are Wine's, not TEVRAN's.
// Wine also keeps a deleted file's name until its last handle closes (Windows takes it away at
// once): the old file, put aside and deleted, goes only when the store lets go of it (after
// its next rewrite, on a thread of its own, or when the store ends), hence QTRY_COMPARE.
QStringList leftovers(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral("TEVRAN.TXT"));
    names.removeIf(
        [](const QString &name) { return name.startsWith(u"rf") && name.endsWith(u".tmp"); });
    return names;
}

} // namespace

void TestWin32File::turkishFolder()
{
    QTemporaryDir temp(QDir::currentPath() + QStringLiteral("/win32file-XXXXXX"));
    QVERIFY(temp.isValid());
    const QString folder = temp.filePath(QStringLiteral("Belgelerim/Türkçe sözlük"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/TEVRAN.TXT");
    write(path, "ARI\tb\xf6"
                "cek\t\r\n");

    {
        EntryStore store(path);
        QVERIFY(store.load().status.ok());
        QVERIFY(store.add(u"ŞEKER", u"tatlı", u"").changed());
        QCOMPARE(readAll(path), QByteArray("ARI\tb\xf6"
                                           "cek\t\r\n\xde"
                                           "EKER\ttatl\xfd\t\r\n"));
        const std::vector<Entry> ari = store.entriesOf(u"ARI");
        QCOMPARE(ari.size(), size_t(1));
        QVERIFY(store.replace(ari.front().id, u"ARI", u"bal yapar", u"").changed());
        QCOMPARE(readAll(path), QByteArray("ARI\tbal yapar\t\r\n\xde"
                                           "EKER\ttatl\xfd\t\r\n"));
        QVERIFY(store.undo().changed());
        QCOMPARE(readAll(path), QByteArray("ARI\tb\xf6"
                                           "cek\t\r\n\xde"
                                           "EKER\ttatl\xfd\t\r\n"));
    }
    QTRY_COMPARE(leftovers(folder).join(u' '), QString());
}

void TestWin32File::rewriteBesideAnotherProgram_data()
{
    // How another program opened TEVRAN.TXT, and whether a rewrite can then replace it.
    QTest::addColumn<DWORD>("share");
    QTest::addColumn<bool>("replaced");
    QTest::addRow("sharing read, write and delete")
        << DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE) << true;
    QTest::addRow("sharing read and write only")
        << DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE) << false;
    QTest::addRow("sharing nothing") << DWORD(0) << false;
}

void TestWin32File::rewriteBesideAnotherProgram()
{
    QFETCH(DWORD, share);
    QFETCH(bool, replaced);
    QTemporaryDir temp(QDir::currentPath() + QStringLiteral("/win32file-XXXXXX"));
    QVERIFY(temp.isValid());
    const QString path = temp.filePath(QStringLiteral("TEVRAN.TXT"));
    const QByteArray old("ARI\t\t\r\nKALEM\t\t\r\n");
    write(path, old);
    std::optional<EntryStore> store(std::in_place, path);
    QVERIFY(store->load().status.ok());

    const HANDLE other =
        ::CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                      GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(other != INVALID_HANDLE_VALUE);
    const WriteOutcome outcome = store->remove({store->entriesOf(u"KALEM").front().id});
    ::CloseHandle(other);

    if (replaced) {
        QVERIFY(outcome.changed());
        QCOMPARE(readAll(path), QByteArray("ARI\t\t\r\n"));
        QCOMPARE(store->TOPLAM(), qsizetype(1));
    } else {
        // Refused with the reason the window shows as another program holding the file, and
        // memory as it was.
        QVERIFY(!outcome.changed());
        QCOMPARE(outcome.status.error, StoreError::InUse);
        QCOMPARE(readAll(path), old);
        QCOMPARE(store->TOPLAM(), qsizetype(2));
    }
    store.reset();
    QTRY_COMPARE(leftovers(temp.path()).join(u' '), QString());
}

void TestWin32File::folderInPlace()
{
    QTemporaryDir temp(QDir::currentPath() + QStringLiteral("/win32file-XXXXXX"));
    QVERIFY(temp.isValid());
    const QString path = temp.filePath(QStringLiteral("TEVRAN.TXT"));
    QVERIFY(QDir().mkpath(path));
    EntryStore store(path);
    const EntryStore::LoadReport report = store.load();
    QCOMPARE(report.status.error, StoreError::NotRegularFile);
    QVERIFY(!store.add(u"ARI", u"", u"").changed());
    QVERIFY(QFileInfo(path).isDir());
}

QTEST_GUILESS_MAIN(TestWin32File)
#include "tst_win32file.moc"
