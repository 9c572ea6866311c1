// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// The window following another program's changes: what drops entries or turns the file into
// UTF-8 is told in one message with where the held copy went; a steady writer is still
// followed; a late writer's lines are carried over at the end.
#include "editsupport.h"
#include "folderlock.h"
#include "keptcopy.h"
#include "saving.h"
#include "surprises.h"
#include "windowfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace tevran;
using namespace Qt::StringLiterals;

namespace {

const QStringList sevenEntries{u"KALEM\tyazı aracı\t"_s,
                               u"ÇİÇEK\tbitki\t"_s,
                               u"ARI\tböcek\t"_s,
                               u"KUM\t\t"_s,
                               u"SU\t\t"_s,
                               u"ŞIŞE\t\t"_s,
                               u"TOP\toyun\t"_s};

QByteArray utf8Of(const QStringList &lines)
{
    return lines.join(u"\r\n"_s).toUtf8() + "\r\n";
}

void addThroughEditor(WindowFixture &f, const QString &word)
{
    f.control<QLineEdit>("Text3")->setText(word);
    f.control<QLineEdit>("Text4")->setText(u"bizden"_s);
    f.window->Command3_Click();
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of a file in any order, without their line ends.
QStringList linesOf(const QByteArray &bytes)
{
    QStringList lines;
    for (const QByteArray &line : bytes.split('\n'))
        if (!line.trimmed().isEmpty())
            lines.append(QString::fromLatin1(line.trimmed()));
    lines.sort();
    return lines;
}

} // namespace

class TestFollowing : public QObject
{
    Q_OBJECT

private slots:
    void followedAndTold_data();
    void followedAndTold();
    void stepToldWhatTheReadFound();
    void utf8Followed();
    void utf8AtStartUpConverted();
    void steadyWriterFollowed();
    void lateWriterCarriedOverAtEnd_data();
    void lateWriterCarriedOverAtEnd();
    void lockWaitKeepsTheWindowAlive_data();
    void lockWaitKeepsTheWindowAlive();
};

void TestFollowing::followedAndTold_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("total");
    QTest::addRow("truncated") << u"truncate"_s << u"boşaltıldı"_s << 0;
    QTest::addRow("deleted") << u"delete"_s << u"silindi"_s << 0;
    QTest::addRow("older copy over three steps")
        << u"older"_s << u"eski bir kopyasını yazdı"_s << 7;
}

// The held copy is beside the file before the list shows the file as it now is, and one
// message says what changed and where the copy is.
void TestFollowing::followedAndTold()
{
    QFETCH(QString, change);
    QFETCH(QString, told);
    QFETCH(int, total);
    DictionaryFolder folder;
    QVERIFY(folder.writeLines(sevenEntries));
    const QByteArray older = folder.bytes();
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    if (change == u"older") {
        for (const QString &word : {u"ZİL"_s, u"ÇAM"_s, u"KALE"_s})
            addThroughEditor(f, word);
        QCOMPARE(f.caption("Label3"), u"10"_s);
    }
    const QByteArray held = folder.bytes();
    f.toolkit.reset();
    if (change == u"truncate")
        QVERIFY(folder.write({}));
    else if (change == u"delete")
        QVERIFY(QFile::remove(folder.path()));
    else
        QVERIFY(folder.write(older));

    f.window->followFile();

    QCOMPARE(f.toolkit.messages().size(), 1);
    const QString message = f.toolkit.messages().first();
    QVERIFY2(message.contains(told), qPrintable(message));
    const QStringList copies = keptcopy::copiesOf(folder.path());
    QCOMPARE(copies.size(), 1);
    QVERIFY(message.contains(QDir::toNativeSeparators(copies.first())));
    QCOMPARE(linesOf(bytesOf(copies.first())), linesOf(held));
    QCOMPARE(f.caption("Label3"), QString::number(total));
    QCOMPARE(f.listed().size(), total);
    // Following never makes the file; the next addition does.
    QCOMPARE(QFileInfo::exists(folder.path()), change != u"delete");
    f.window->followFile();
    QCOMPARE(f.toolkit.messages().size(), 1);
}

// A step that meets the change before the watcher does says both, in one message: what the
// change dropped with where the copy went, then what became of the step.
void TestFollowing::stepToldWhatTheReadFound()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines(sevenEntries));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    QVERIFY(folder.writeLines(sevenEntries.mid(4)));
    f.toolkit.reset();
    addThroughEditor(f, u"ZİL"_s);
    QCOMPARE(f.toolkit.messages().size(), 1);
    const QString message = f.toolkit.messages().first();
    QVERIFY2(message.startsWith(u"Başka bir program TEVRAN.TXT dosyasından birden çok kaydı "
                                u"sildi. Dosyada artık olmayan kayıt sayısı: 4."_s),
             qPrintable(message));
    QVERIFY(message.endsWith(u"\r\n\r\n"_s + readAgainNote()));
    QCOMPARE(keptcopy::copiesOf(folder.path()).size(), 1);
    QCOMPARE(f.caption("Label3"), u"4"_s);
}

// A file saved as UTF-8 (as Notepad does) is listed in its own letters, told with the copy of
// what was held, and takes no Windows-1254 line until the user agrees to convert it.
void TestFollowing::utf8Followed()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines(sevenEntries));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    const QByteArray utf8 = utf8Of(sevenEntries);
    QVERIFY(folder.write(utf8));
    f.toolkit.reset();
    f.toolkit.answer({false});

    f.window->followFile();

    QCOMPARE(f.toolkit.messages(), QStringList{});
    QCOMPARE(f.toolkit.confirmations().size(), 1);
    const QString question = f.toolkit.confirmations().first();
    QVERIFY(question.startsWith(
        u"TEVRAN.TXT dosyası başka bir program tarafından UTF-8 olarak kaydedildi."_s));
    QVERIFY(question.endsWith(conversionQuestion()));
    QCOMPARE(keptcopy::copiesOf(folder.path()).size(), 1);
    QCOMPARE(f.caption("Label3"), u"7"_s);
    QVERIFY(f.listed().contains(u"ÇİÇEK"_s));
    QVERIFY(f.listed().contains(u"ŞIŞE"_s));

    // An addition asks again, and without a yes writes nothing.
    f.toolkit.reset();
    addThroughEditor(f, u"ZİL"_s);
    QCOMPARE(f.toolkit.confirmations().size(), 1);
    QVERIFY(f.toolkit.confirmations().first().endsWith(conversionQuestion()));
    QCOMPARE(folder.bytes(), utf8);

    f.toolkit.reset();
    f.toolkit.answer({true});
    addThroughEditor(f, u"ZİL"_s);
    QCOMPARE(f.toolkit.messages().size(), 1);
    const QStringList copies = keptcopy::copiesOf(folder.path());
    QCOMPARE(copies.size(), 2);
    QVERIFY(f.toolkit.messages().first().contains(QDir::toNativeSeparators(copies.last())));
    QCOMPARE(bytesOf(copies.last()), utf8);
    QCOMPARE(linesOf(folder.bytes()), linesOf(cp1254Bytes(sevenEntries.join(u"\r\n"_s))));
    addThroughEditor(f, u"ZİL"_s);
    QVERIFY(folder.bytes().endsWith(cp1254Bytes(u"ZİL\tbizden\t\r\n"_s)));
}

void TestFollowing::utf8AtStartUpConverted()
{
    DictionaryFolder folder;
    QVERIFY(folder.write("\xEF\xBB\xBF" + utf8Of(sevenEntries)));
    WindowFixture f(folder.path());
    f.toolkit.answer({true});
    QVERIFY(f.show());
    QCOMPARE(f.toolkit.confirmations(), QStringList{conversionQuestion()});
    QCOMPARE(f.toolkit.messages().size(), 1);
    QVERIFY(f.toolkit.messages().first().startsWith(u"TEVRAN.TXT dosyası Windows-1254'e"_s));
    QCOMPARE(linesOf(folder.bytes()), linesOf(cp1254Bytes(sevenEntries.join(u"\r\n"_s))));
    QCOMPARE(f.caption("Label3"), u"7"_s);
    QVERIFY(f.listed().contains(u"ÇİÇEK"_s));
}

// A program that appends more often than the gathering time still sees the list follow it,
// at least once a second.
void TestFollowing::steadyWriterFollowed()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines(sevenEntries));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    int written = 0;
    QTimer writer;
    writer.setInterval(100);
    QObject::connect(&writer, &QTimer::timeout, [&] {
        QFile file(folder.path());
        if (file.open(QIODevice::Append))
            file.write("ZYAZAR" + QByteArray::number(++written) + "\t\t\r\n");
    });
    writer.start();
    QElapsedTimer clock;
    clock.start();
    QSet<QString> totals;
    while (clock.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        totals.insert(f.caption("Label3"));
    }
    writer.stop();
    QVERIFY2(totals.size() >= 2, qPrintable(QString::number(totals.size())));
    QCOMPARE(f.toolkit.messages(), QStringList{});
}

// A program that opened the file before TEVRAN's last rewrite and wrote into the old version
// afterwards: its lines reach the file when the program ends.
void TestFollowing::lateWriterCarriedOverAtEnd_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::addRow("Esc or END") << false;
    QTest::addRow("the window's close box") << true;
}

void TestFollowing::lateWriterCarriedOverAtEnd()
{
    QFETCH(bool, closeBox);
    DictionaryFolder folder;
    QVERIFY(folder.writeLines(sevenEntries));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    const int late = ::open(QFile::encodeName(folder.path()).constData(), O_WRONLY | O_APPEND);
    QVERIFY(late >= 0);
    f.control<QLineEdit>("Text3")->setText(u"KUM"_s);
    f.toolkit.answer({true});
    f.window->List1_KeyDown(TEVRAN::KeyDelete);
    QVERIFY(!folder.bytes().contains("KUM"));
    const QByteArray line = "GEC\tyazar\t\r\n";
    QCOMPARE(::write(late, line.constData(), size_t(line.size())), ssize_t(line.size()));
    ::close(late);

    if (closeBox) {
        f.window->close();
        f.window.reset();
    } else {
        f.window->Command2_Click();
        QVERIFY(f.toolkit.ended());
    }
    QVERIFY(folder.bytes().endsWith(line));
}

void TestFollowing::lockWaitKeepsTheWindowAlive_data()
{
    // The step that waits, and whether the other holder lets go while it waits (else the step
    // gives up after its wait and says why).
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("letGo");
    QTest::addRow("deletion, the lock let go") << u"delete"_s << true;
    QTest::addRow("addition, the lock let go") << u"add"_s << true;
    QTest::addRow("addition, the lock kept") << u"add"_s << false;
}

// While a write waits for another program's lock on the dictionary, the window goes on drawing
// itself under the busy pointer; a lock kept for longer than the wait is told as such, and
// nothing is written.
void TestFollowing::lockWaitKeepsTheWindowAlive()
{
    QFETCH(QString, step);
    QFETCH(bool, letGo);
    DictionaryFolder folder;
    QVERIFY(folder.writeLines(sevenEntries));
    const QByteArray before = folder.bytes();
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    auto other = std::make_unique<FolderLock>();
    QCOMPARE(other->take(folder.path(), 0), FolderLock::Result::Locked);
    PaintCounter watch;
    f.window->installEventFilter(&watch);
    bool busyWhileWaiting = false;
    int paintsWhileWaiting = 0;
    // A part of the window asks to be drawn again while the step waits; it must be drawn
    // before the step ends.
    QTimer::singleShot(100, f.window.get(), [&] {
        busyWhileWaiting = f.toolkit.busy();
        watch.paints = 0;
        f.window->update();
    });
    QTimer::singleShot(400, f.window.get(), [&] {
        paintsWhileWaiting = watch.paints;
        if (letGo)
            other.reset();
    });
    if (step == u"delete") {
        f.control<QLineEdit>("Text3")->setText(u"KUM"_s);
        f.toolkit.answer({true});
        f.window->List1_KeyDown(TEVRAN::KeyDelete);
    } else {
        fillEditor(f, u"ZİL"_s, u"ses"_s, QString());
        f.window->Command3_Click();
    }
    QVERIFY(busyWhileWaiting);
    QVERIFY(paintsWhileWaiting > 0);
    QVERIFY(!f.toolkit.busy());
    if (letGo) {
        QVERIFY(f.toolkit.messages().isEmpty());
        QCOMPARE(folder.bytes().contains("KUM"), step != u"delete");
        QCOMPARE(folder.bytes().contains(cp1254Bytes(u"ZİL"_s)), step == u"add");
    } else {
        QCOMPARE(f.toolkit.messages().size(), 1);
        QVERIFY2(
            f.toolkit.messages().first().contains(u"Sözlüğün kilidini başka bir program tutuyor"_s),
            qPrintable(f.toolkit.messages().first()));
        QCOMPARE(folder.bytes(), before);
    }
}

QTEST_MAIN(TestFollowing)
#include "tst_following.moc"
