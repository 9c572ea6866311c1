// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// The window's guards, each at its edge: an entry at, just under and just over the details
// box's line limit and the editor boxes' limit, a FIFO or a socket in the file's place at
// start-up and at F5, read under a watchdog so that a hang fails the test instead of stopping
// the suite, and memory running out while start-up reads or sorts.

#include "detailsbox.h"
#include "failingnew.h"
#include "faultsupport.h"
#include "windowfixture.h"

#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tevran;
using namespace Qt::StringLiterals;

namespace {

void clickRow(WindowFixture &f, int row)
{
    auto *list = f.control<QListView>("List1");
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Puts a FIFO or a bound socket at path; the socket's descriptor, or -1.
int makeNotAFile(const QString &path, bool fifo)
{
    const QByteArray p = QFile::encodeName(path);
    if (fifo)
        return ::mkfifo(p.constData(), 0644) == 0 ? -1 : -2;
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (sock < 0 || size_t(p.size()) >= sizeof address.sun_path)
        return -2;
    std::memcpy(address.sun_path, p.constData(), size_t(p.size()));
    return ::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 ? sock : -2;
}

} // namespace

class TestGuards : public QObject
{
    Q_OBJECT

private slots:
    void longEntry_data();
    void longEntry();
    void notAFile_data();
    void notAFile();
    void outOfMemoryAtStartUp_data();
    void outOfMemoryAtStartUp();
    void outOfMemoryShowingAnAddition();
};

void TestGuards::longEntry_data()
{
    // The entry is KALEM, a first detail of this many characters, and "kısa": nine more.
    QTest::addColumn<int>("detail");
    QTest::addColumn<bool>("cut");    // the details box shows the detail's line cut
    QTest::addColumn<bool>("edited"); // the editor boxes take the entry, with no message
    QTest::addRow("a line just under the details box's limit") << 3999 << false << true;
    QTest::addRow("a line at the details box's limit") << 4000 << false << true;
    QTest::addRow("a line just over the details box's limit") << 4001 << true << true;
    QTest::addRow("an entry just under the editor boxes' limit") << 99990 << true << true;
    QTest::addRow("an entry at the editor boxes' limit") << 99991 << true << true;
    QTest::addRow("an entry just over the editor boxes' limit") << 99992 << true << false;
}

// A line of the details box is shown whole up to 4000 characters and cut past them; the editor
// boxes take an entry of up to 100000 characters whole, and refuse a longer one with a message,
// so that no cut field can be saved back.
void TestGuards::longEntry()
{
    QFETCH(int, detail);
    QFETCH(bool, cut);
    QFETCH(bool, edited);
    const QString first(detail, u'k');
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\t"_s + first + u"\tkısa"_s, u"KAPI"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    f.toolkit.reset();
    clickRow(f, 0);

    const QString shown = f.control<DetailsBox>("Text2")->toPlainText();
    const QString longest(std::min(detail, 4000), u'k');
    QVERIFY(shown.contains(longest));
    QVERIFY(!shown.contains(longest + u'k'));
    QCOMPARE(shown.contains(longest + u'…'), cut);
    QCOMPARE(shown.contains(u'…'), cut);
    // The editor boxes' own message, by its limit, whatever else it says.
    const QStringList messages = f.toolkit.messages();
    QCOMPARE(messages.size(), edited ? 0 : 1);
    if (!edited)
        QVERIFY2(messages.first().contains(u"100000 karakterden uzun olduğu için düzenleme "
                                           u"kutularına alınmadı"_s),
                 qPrintable(messages.first()));
    QCOMPARE(f.control<QLineEdit>("Text4")->text(), edited ? first : QString());
}

void TestGuards::notAFile_data()
{
    QTest::addColumn<bool>("atF5"); // else at start-up
    QTest::addColumn<bool>("fifo"); // else a socket
    QTest::addRow("FIFO at start-up") << false << true;
    QTest::addRow("socket at start-up") << false << false;
    QTest::addRow("FIFO at F5") << true << true;
    QTest::addRow("socket at F5") << true << false;
}

// A FIFO with no writer would block an ordinary open for good, and the window with it: it is
// refused unopened, with its own reason, at start-up and when the file is read again.
void TestGuards::notAFile()
{
    QFETCH(bool, atF5);
    QFETCH(bool, fifo);
    DictionaryFolder folder;
    int sock = -1;
    if (atF5)
        QVERIFY(folder.writeLines({u"KALEM"_s}));
    else
        QVERIFY((sock = makeNotAFile(folder.path(), fifo)) != -2);
    const auto closeSocket = qScopeGuard([&sock] {
        if (sock >= 0)
            ::close(sock);
    });
    WindowFixture f(folder.path());
    std::optional<faults::FifoWatchdog> watchdog;
    if (!atF5)
        watchdog.emplace(folder.path());
    QVERIFY(f.show());
    if (atF5) {
        QCOMPARE(f.listed(), QStringList{u"KALEM"_s});
        f.toolkit.reset();
        QVERIFY(QFile::remove(folder.path()));
        QVERIFY((sock = makeNotAFile(folder.path(), fifo)) != -2);
        watchdog.emplace(folder.path());
        pressKey(f.control<QLineEdit>("Text1"), Qt::Key_F5);
    }
    QVERIFY2(!watchdog->stop(), "reading waited on the FIFO");

    // One message, whose reason (its second line) is this one's own.
    const QStringList messages = f.toolkit.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().endsWith(u"(adlandırılmış boru, soket ya da aygıt)."_s),
             qPrintable(messages.first()));
    QCOMPARE(f.listed(), QStringList{});
    QCOMPARE(f.caption("Label4"), u"Kelime Sayısı: 0"_s);
    QVERIFY(!f.window->store().readWhole());
    struct stat st;
    QCOMPARE(::lstat(QFile::encodeName(folder.path()).constData(), &st), 0);
    QVERIFY(fifo ? S_ISFIFO(st.st_mode) : S_ISSOCK(st.st_mode));
}

void TestGuards::outOfMemoryAtStartUp_data()
{
    QTest::addColumn<bool>("whileSorting"); // else while reading
    QTest::addRow("while reading") << false;
    QTest::addRow("while sorting") << true;
}

// Start-up that runs out of memory says so with its own reason and lists nothing; F5 with
// memory again reads the file whole. (Reading never asks for a multiple of 3001 bytes, its
// arrays grow by doubling; sorting a bucket of 3001 words does.)
void TestGuards::outOfMemoryAtStartUp()
{
    QFETCH(bool, whileSorting);
    constexpr int Words = 3001;
    QStringList lines;
    for (int i = 0; i < Words; ++i)
        lines << u"KELİME"_s + QString::number(Words - i);
    DictionaryFolder folder;
    QVERIFY(folder.writeLines(lines));
    const QByteArray old = folder.bytes();
    WindowFixture f(folder.path());
    // Sorting asks for arrays of a multiple of the entries; reading, for large pieces.
    if (whileSorting)
        failingnew::failAllocations(Words, 0);
    else
        failingnew::failAllocations(0, 32 * 1024);
    const bool shown = f.show();
    failingnew::stopFailing();
    QVERIFY(shown);
    QVERIFY(failingnew::refused() > 0);
    const QStringList messages = f.toolkit.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(u"Bellek yetmedi"_s), qPrintable(messages.first()));
    QCOMPARE(f.listed(), QStringList{});
    QCOMPARE(f.caption("Label4"), u"Kelime Sayısı: 0"_s);
    QVERIFY(!f.window->store().readWhole());
    QCOMPARE(folder.bytes(), old);

    f.toolkit.reset();
    pressKey(f.control<QLineEdit>("Text1"), Qt::Key_F5);
    QCOMPARE(f.toolkit.messages(), QStringList{});
    QCOMPARE(f.listed().size(), Words);
    QVERIFY(f.window->store().readWhole());
}

// An addition written to the file but with no memory left to show it in the list is not told
// as not made: the user learns it is in the file, and the list, the store and the file agree
// once memory is back. (The list of words beginning with KELİME2 holds 1111; the new word sorts
// among the words before them, so the list takes rows of its own, 1112 ids of four bytes, which
// nothing else the addition asks for.)
void TestGuards::outOfMemoryShowingAnAddition()
{
    QStringList lines;
    for (int i = 0; i < 3001; ++i)
        lines << u"KELİME"_s + QString::number(i);
    DictionaryFolder folder;
    QVERIFY(folder.writeLines(lines));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    typeText(f.control<QLineEdit>("Text1"), u"kelime2"_s);
    QCOMPARE(f.listed().size(), 1111);
    f.control<QLineEdit>("Text3")->setText(u"KELİME10YENİ"_s);
    failingnew::failAllocations(1112 * sizeof(EntryId), 0);
    f.control<QPushButton>("Command3")->click();
    QCoreApplication::processEvents();
    failingnew::stopFailing();
    QVERIFY(failingnew::refused() > 0);
    QVERIFY(folder.bytes().contains("KEL\xddME10YEN\xdd\t\t\r\n"));
    const QStringList messages = f.toolkit.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(u"dosyasına yazıldı"_s), qPrintable(messages.first()));
    QCOMPARE(f.window->store().TOPLAM(), 3002);
    f.control<QLineEdit>("Text1")->clear();
    typeText(f.control<QLineEdit>("Text1"), u"kelime10y"_s);
    QCOMPARE(f.listed(), QStringList{u"KELİME10YENİ"_s});
}

QTEST_MAIN(TestGuards)
#include "tst_guards.moc"
