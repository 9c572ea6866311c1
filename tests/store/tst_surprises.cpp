// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Another program's changes that drop what the store holds, or turn the file into UTF-8: the
// held copy is left beside the file first, and nothing is written into a UTF-8 file.
#include "entrystore.h"
#include "keptcopy.h"
#include "utf8text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace tevran;
using namespace Qt::StringLiterals;
namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

// Seven entries in Windows-1254: "YAZI ARACI\tyazı aracı", "ÇİÇEK" and so on, byte by byte.
const QByteArray cp1254File = "KALEM\tyaz\xFD arac\xFD\t\r\n\xC7\xDD\xC7"
                              "EK\tbitki\t\r\nARI\tb\xF6"
                              "cek\t\r\nKUM\t\t\r\nSU\t\t\r\n\xDEI\xDE"
                              "E\t\t\r\nTOP\toyun\t\r\n";
// The same file as an editor saves it in UTF-8.
const QByteArray utf8File = "KALEM\tyaz\xC4\xB1 arac\xC4\xB1\t\r\n\xC3\x87\xC4\xB0\xC3\x87"
                            "EK\tbitki\t\r\nARI\tb\xC3\xB6"
                            "cek\t\r\nKUM\t\t\r\nSU\t\t\r\n\xC5\x9EI\xC5\x9E"
                            "E\t\t\r\nTOP\toyun\t\r\n";

// Whether a file may be read and written by its user alone (mode 0600). On Windows a new file
// takes its folder's rights, as the dictionary itself does, and there is nothing to look at.
bool ownerOnly(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & 07777) == 0600;
#else
    return QFileInfo::exists(path);
#endif
}

} // namespace

class TestSurprises : public QObject
{
    Q_OBJECT

private slots:
    void recognisesUtf8_data();
    void recognisesUtf8();
    void utf8FileIsNotWrittenUntilConverted();
    void unconvertibleUtf8IsRefused();
    void changeKeepsHeldCopy_data();
    void changeKeepsHeldCopy();
    void deletionMetByAStep();
    void fewCopiesKept();
};

void TestSurprises::recognisesUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("firstWord"); // as the list shows it
    QTest::addRow("Windows-1254 with Turkish letters") << cp1254File << false << u"ARI"_s;
    QTest::addRow("UTF-8 with Turkish letters") << utf8File << true << u"ARI"_s;
    QTest::addRow("UTF-8 byte-order mark, ASCII")
        << QByteArray("\xEF\xBB\xBFKUM\t\t\r\n") << true << u"KUM"_s;
    QTest::addRow("ASCII alone") << QByteArray("KUM\tkum\t\r\n") << false << u"KUM"_s;
    QTest::addRow("UTF-8 with no Turkish letter")
        << QByteArray("KAF\xC3\xA9\t\t\r\n") << false << u"KAFÃ©"_s;
    // Bytes that form "ç" in UTF-8, on a line of a file whose other line is Windows-1254 ş.
    QTest::addRow("Windows-1254 line that also forms UTF-8")
        << QByteArray("KA\xC3\xA7\t\t\r\nKU\xFE\t\t\r\n") << false << u"KAÃ§"_s;
    QTest::addRow("too long a form")
        << QByteArray("KA\xC0\x80\xC3\xA7\t\t\r\n") << false << u"KAÀ€Ã§"_s;
    QTest::addRow("a sequence cut by the line end")
        << QByteArray("KA\xC4\r\n\xB1\xC3\xA7\t\r\n") << false << u"KAÄ"_s;
}

// The whole file decides: a Windows-1254 line whose bytes also form UTF-8 is read as before.
void TestSurprises::recognisesUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QFETCH(QString, firstWord);
    QCOMPARE(utf8text::recognise(bytes), utf8);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"TEVRAN.TXT"_s);
    QVERIFY(writeFile(path, bytes));
    EntryStore store(path);
    const EntryStore::LoadReport report = store.load();
    QVERIFY(report.status.ok());
    QCOMPARE(report.utf8, utf8);
    QCOMPARE(store.heldAsUtf8(), utf8);
    QCOMPARE(store.entry(store.allWords().front()).fields.first(), firstWord);
}

// A UTF-8 file is listed in its own letters, takes no Windows-1254 line until converted, and
// is kept as it was beside the converted file.
void TestSurprises::utf8FileIsNotWrittenUntilConverted()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"TEVRAN.TXT"_s);
    QVERIFY(writeFile(path, "\xEF\xBB\xBF" + utf8File));
    EntryStore store(path);
    QVERIFY(store.load().utf8);
    QCOMPARE(store.TOPLAM(), 7);
    QCOMPARE(store.entriesOf(u"ÇİÇEK"_s).size(), size_t(1));
    QCOMPARE(store.entriesOf(u"KALEM"_s).front().fields.at(1), u"yazı aracı"_s);

    QCOMPARE(store.add(u"ZİL"_s, u"çalar"_s, {}).status.error, StoreError::OtherEncoding);
    QCOMPARE(store.remove({store.entriesOf(u"KUM"_s).front().id}).status.error,
             StoreError::OtherEncoding);
    QCOMPARE(readFile(path), "\xEF\xBB\xBF" + utf8File);
    QCOMPARE(keptcopy::copiesOf(path), QStringList{});

    QString copy;
    QVERIFY(store.convertToWindows1254(copy).changed());
    QCOMPARE(readFile(copy), "\xEF\xBB\xBF" + utf8File);
    QVERIFY(ownerOnly(copy));
    QVERIFY(!store.heldAsUtf8());
    QVERIFY(store.add(u"ZİL"_s, u"çalar"_s, {}).changed());
    EntryStore again(path);
    const EntryStore::LoadReport report = again.load();
    QVERIFY(!report.utf8);
    QCOMPARE(again.TOPLAM(), 8);
    for (const QByteArray &line : cp1254File.split('\n'))
        QVERIFY(line.isEmpty() || readFile(path).contains(line + '\n'));
    QVERIFY(!store.takeSurprise());
}

void TestSurprises::unconvertibleUtf8IsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"TEVRAN.TXT"_s);
    // "ə" (U+0259) has no byte in Windows-1254.
    const QByteArray bytes = utf8File + "G\xC3\x96Z\tg\xC9\x99z\t\r\n";
    QVERIFY(writeFile(path, bytes));
    EntryStore store(path);
    QVERIFY(store.load().utf8);
    QCOMPARE(store.unwritableCharacters(), 1);
    QString copy;
    QCOMPARE(store.convertToWindows1254(copy).status.error, StoreError::Unwritable);
    QCOMPARE(readFile(path), bytes);
    QCOMPARE(keptcopy::copiesOf(path), QStringList{});
}

void TestSurprises::changeKeepsHeldCopy_data()
{
    QTest::addColumn<QByteArray>("after"); // what the other program leaves
    QTest::addColumn<bool>("ownSteps");    // three additions of this store's before the change
    QTest::addColumn<int>("kind");         // -1: followed without a copy
    QTest::addColumn<int>("gone");
    const QByteArray oneLess = QByteArray(cp1254File).replace("KUM\t\t\r\n", "");
    const QByteArray threeLess =
        QByteArray(oneLess).replace("SU\t\t\r\n", "").replace("TOP\toyun\t\r\n", "");
    using K = Surprise::Kind;
    QTest::addRow("a line appended") << cp1254File + "ZAR\t\t\r\n" << false << -1 << 0;
    QTest::addRow("one entry taken out") << oneLess << false << -1 << 1;
    QTest::addRow("two entries taken out")
        << QByteArray(oneLess).replace("SU\t\t\r\n", "") << false << -1 << 2;
    QTest::addRow("three entries taken out") << threeLess << false << int(K::ManyGone) << 3;
    QTest::addRow("truncated to empty") << QByteArray() << false << int(K::Emptied) << 7;
    QTest::addRow("deleted") << QByteArray("-") << false << int(K::Deleted) << 7;
    QTest::addRow("older copy over three own steps")
        << cp1254File << true << int(K::OwnStepsUndone) << 3;
    QTest::addRow("older copy, one line of its own added") << cp1254File + "ZAR\t\t\r\n"
                                                           << true << int(K::OwnStepsUndone) << 3;
    QTest::addRow("saved as UTF-8") << utf8File << false << int(K::Utf8) << 0;
}

// Another program's change read again: a drop of entries (the rule: the file gone or empty,
// one of this run's own steps undone, three entries or more gone at once) or another encoding
// leaves the held copy beside the file first, readable by its user alone; then memory is the
// file as it now is.
void TestSurprises::changeKeepsHeldCopy()
{
    QFETCH(QByteArray, after);
    QFETCH(bool, ownSteps);
    QFETCH(int, kind);
    QFETCH(int, gone);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"TEVRAN.TXT"_s);
    QVERIFY(writeFile(path, cp1254File));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::ReadOther));
    EntryStore store(path);
    QVERIFY(store.load().status.ok());
    if (ownSteps) {
        for (const QString &word : {u"ZİL"_s, u"ÇAM"_s, u"KALE"_s})
            QVERIFY(store.add(word, u"bizden"_s, {}).changed());
    }
    const QByteArray held = readFile(path);
    const bool deleted = after == "-";
    if (deleted)
        QVERIFY(QFile::remove(path));
    else
        QVERIFY(writeFile(path, after));
    QVERIFY(store.changedOnDisk());
    const EntryStore::LoadReport report = store.readAgain();
    QVERIFY(report.status.ok());
    QCOMPARE(report.gone, deleted);
    // The watcher's read never makes the file.
    QCOMPARE(QFileInfo::exists(path), !deleted);

    const std::optional<Surprise> surprise = store.takeSurprise();
    QCOMPARE(surprise.has_value(), kind >= 0);
    QVERIFY(!store.takeSurprise()); // told once
    const QStringList copies = keptcopy::copiesOf(path);
    if (kind < 0) {
        QCOMPARE(copies, QStringList{});
    } else {
        QCOMPARE(int(surprise->kind), kind);
        QCOMPARE(surprise->gone, qsizetype(gone));
        QCOMPARE(copies, QStringList{surprise->copy});
        QVERIFY(ownerOnly(surprise->copy));
        // Every line held, as a rewrite writes them: the same lines as the file held.
        QByteArrayList heldLines = held.split('\n'), copyLines = readFile(copies[0]).split('\n');
        std::sort(heldLines.begin(), heldLines.end());
        std::sort(copyLines.begin(), copyLines.end());
        QCOMPARE(copyLines, heldLines);
    }
    QVERIFY(!store.changedOnDisk());
    QCOMPARE(store.TOPLAM(), after.count('\n'));
    if (deleted) {
        // The next write that needs it makes it again.
        QVERIFY(store.add(u"ZAR"_s, {}, {}).changed());
        QCOMPARE(readFile(path), "ZAR\t\t\r\n");
    }
}

// An addition that finds the file deleted makes it again, after the held copy went beside it.
void TestSurprises::deletionMetByAStep()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"TEVRAN.TXT"_s);
    QVERIFY(writeFile(path, cp1254File));
    EntryStore store(path);
    QVERIFY(store.load().status.ok());
    QVERIFY(QFile::remove(path));
    const WriteOutcome added = store.add(u"ZAR"_s, {}, {});
    QVERIFY(added.changed());
    QVERIFY(added.reread);
    QCOMPARE(readFile(path), "ZAR\t\t\r\n");
    const std::optional<Surprise> surprise = store.takeSurprise();
    QVERIFY(surprise);
    QCOMPARE(surprise->kind, Surprise::Kind::Deleted);
    QCOMPARE(surprise->gone, 7);
    QCOMPARE(readFile(surprise->copy).size(), cp1254File.size());
}

// A program that changes the file again and again leaves a few copies at most: the oldest go,
// two in one second get names of their own, and files merely named like a copy stay.
void TestSurprises::fewCopiesKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"TEVRAN.TXT"_s);
    QVERIFY(writeFile(path, cp1254File));
    const QStringList others{u"TEVRAN.TXT.kopya-notlar"_s, u"TEVRAN.TXT.kopya-20200101-000000-x"_s,
                             u"TEVRAN.TXT.kopya-20200101-0000"_s};
    for (const QString &name : others)
        QVERIFY(writeFile(dir.filePath(name), "benim"));
    const QDateTime first(QDate(2027, 1, 4), QTime(9, 15, 0));
    QStringList written;
    for (int k = 0; k < 8; ++k) {
        const keptcopy::Written w = keptcopy::writeFileAsItIs(path, first.addSecs(k < 2 ? 0 : k));
        QVERIFY(w.status.ok());
        written.append(w.path);
    }
    QCOMPARE(QFileInfo(written[0]).fileName(), u"TEVRAN.TXT.kopya-20270104-091500"_s);
    QCOMPARE(QFileInfo(written[1]).fileName(), u"TEVRAN.TXT.kopya-20270104-091500-2"_s);
    QCOMPARE(keptcopy::copiesOf(path), written.mid(3));
    // A copy written with the clock put back stays; the oldest of the others goes.
    const keptcopy::Written back = keptcopy::writeFileAsItIs(path, first.addSecs(-60));
    QVERIFY(back.status.ok());
    QCOMPARE(keptcopy::copiesOf(path), QStringList{back.path} + written.mid(4));
    for (const QString &name : others)
        QCOMPARE(readFile(dir.filePath(name)), "benim");

    // The store's own surprises keep no more either.
    EntryStore store(path);
    QVERIFY(store.load().status.ok());
    for (int k = 0; k < 7; ++k) {
        QVERIFY(writeFile(path, k % 2 ? cp1254File : QByteArray()));
        store.readAgain();
        if (k % 2 == 0)
            QVERIFY(store.takeSurprise());
    }
    QCOMPARE(keptcopy::copiesOf(path).size(), keptcopy::MostCopies);
}

QTEST_GUILESS_MAIN(TestSurprises)
#include "tst_surprises.moc"
