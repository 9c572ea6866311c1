// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "detailsbox.h"
#include "editsupport.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tevran;
using namespace Qt::StringLiterals;

class TestDeleting : public QObject
{
    Q_OBJECT

private slots:
    void chosenFromTheList();
    void walk_data();
    void walk();
    void chosenAmongSeveral_data();
    void chosenAmongSeveral();
    void deleteTwice();
    void otherKeysIgnored();
    void failedSave_data();
    void failedSave();
    void folderNotSynced();
    void groupDroppedNoted();
};

namespace {

QAbstractItemView *list(WindowFixture &f)
{
    return f.control<QAbstractItemView>("List1");
}

// Builds the expected text of one confirmation. The caller passes the word with '=' and then the
// fields, each part closed by a CR, empty fields included: the line KALEM, tab, bir, tab gives
// "KALEM=\rbir\r\r", while KALEM alone gives "KALEM=\r".
QString question(const QString &fields)
{
    return fields + u"\r ADLI KELİME SİLİNECEKTİR!"_s;
}

} // namespace

// The usual road: choose KALEM in the list, press Delete there, Yes.
void TestDeleting::chosenFromTheList()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\tyazı aracı\tkurşun"_s, u"KAPI\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    list(f)->setFocus();
    list(f)->setCurrentIndex(list(f)->model()->index(0, 0));
    QCOMPARE(box(f, "Text3")->text(), u"KALEM"_s);
    f.toolkit.answer({true});

    pressKey(list(f), Qt::Key_Delete);

    QCOMPARE(f.toolkit.confirmations(), QStringList{question(u"KALEM=\ryazı aracı\rkurşun\r"_s)});
    QCOMPARE(f.toolkit.callsOf(FakeToolkit::Kind::Confirm).first().title, u"UYARI"_s);
    QCOMPARE(folder.bytes(), fileBytesOf({u"KAPI\t\t"_s}));
    QCOMPARE(memoryLines(*f.window), QStringList{u"KAPI\t\t"_s});
    QCOMPARE(f.listed(), QStringList{});
    QCOMPARE(f.caption("Label3"), u"1"_s);
    // The word is gone: nothing shows it any longer.
    QCOMPARE(f.control<DetailsBox>("Text2")->text(), QString());
    QCOMPARE(box(f, "Text3")->text(), QString());
    QCOMPARE(box(f, "Text4")->text(), QString());
    QCOMPARE(box(f, "Text5")->text(), QString());
    QCOMPARE(f.toolkit.messages(), QStringList{});
    QVERIFY(!f.toolkit.busy());
}

void TestDeleting::walk_data()
{
    QTest::addColumn<QStringList>("lines"); // the file, not in bucket order
    QTest::addColumn<QString>("word");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("confirmations");
    QTest::addColumn<QStringList>("after"); // empty: file, memory and list untouched
    QTest::addColumn<QStringList>("messages");

    const QStringList equalPair{u"KAPI\t\t"_s, u"ARI\t\t"_s, u"KALEM\tbir\t"_s,
                                u"KALEM\tiki\tüç"_s};
    const QStringList bothOffered{question(u"KALEM=\rbir\r\r"_s), question(u"KALEM=\riki\rüç\r"_s)};

    QTest::addRow("two equal entries side by side: both offered")
        << equalPair << u"KALEM"_s << QList<bool>{true, true} << bothOffered
        << QStringList{u"ARI\t\t"_s, u"KAPI\t\t"_s} << QStringList{};
    // What was removed before the No is saved, so memory and file agree.
    QTest::addRow("No after a Yes")
        << equalPair << u"KALEM"_s << QList<bool>{true, false} << bothOffered
        << QStringList{u"ARI\t\t"_s, u"KAPI\t\t"_s, u"KALEM\tiki\tüç"_s} << QStringList{};
    // Hayır passes over one entry and the walk goes on to the next.
    QTest::addRow("No at first, Yes at the second")
        << equalPair << u"KALEM"_s << QList<bool>{false, true} << bothOffered
        << QStringList{u"ARI\t\t"_s, u"KAPI\t\t"_s, u"KALEM\tbir\t"_s} << QStringList{};
    QTest::addRow("No at both") << equalPair << u"KALEM"_s << QList<bool>{false, false}
                                << bothOffered << QStringList{} << QStringList{};
    QTest::addRow("word alone and four fields")
        << QStringList{u"KAPI\t\t"_s, u"KALEM"_s, u"KALEM\ta\tb\tc"_s} << u"KALEM"_s
        << QList<bool>{true, true}
        << QStringList{question(u"KALEM=\r"_s), question(u"KALEM=\ra\rb\rc\r"_s)}
        << QStringList{u"KAPI\t\t"_s} << QStringList{};
    // The letter is there but not the word: the user is told, and nothing changes.
    QTest::addRow("word not in its bucket")
        << QStringList{u"KAPI\t\t"_s, u"ARI\t\t"_s} << u"KALEM"_s << QList<bool>{true}
        << QStringList{} << QStringList{}
        << QStringList{u"KALEM kelimesi sözlükte yok; silinecek bir şey bulunamadı."_s};
    QTest::addRow("stored word with lower-case letters")
        << QStringList{u"KAPI\t\t"_s, u"Kalem\t\t"_s, u"ARI\t\t"_s} << u"KALEM"_s
        << QList<bool>{true} << QStringList{} << QStringList{}
        << QStringList{u"KALEM kelimesi sözlükte yok; silinecek bir şey bulunamadı."_s};
    // No bucket: nothing is asked, and nothing changes.
    QTest::addRow("empty word box") << equalPair << QString() << QList<bool>{true} << QStringList{}
                                    << QStringList{} << QStringList{};
    QTest::addRow("letter with no entries") << equalPair << u"ZEYTİN"_s << QList<bool>{true}
                                            << QStringList{} << QStringList{} << QStringList{};
    QTest::addRow("no letter") << equalPair << u"ĞAZ"_s << QList<bool>{true} << QStringList{}
                               << QStringList{} << QStringList{};
}

void TestDeleting::walk()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, word);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, confirmations);
    QFETCH(QStringList, after);
    QFETCH(QStringList, messages);

    DictionaryFolder folder;
    QVERIFY(folder.writeLines(lines));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    const QByteArray before = folder.bytes();
    const QStringList inMemory = memoryLines(*f.window);
    const QStringList listed = f.listed();
    box(f, "Text3")->setText(word);
    for (bool a : answers)
        f.toolkit.answer({a});

    list(f)->setFocus();
    pressKey(list(f), Qt::Key_Delete);

    QCOMPARE(f.toolkit.confirmations(), confirmations);
    if (after.isEmpty()) {
        QCOMPARE(folder.bytes(), before);
        QCOMPARE(memoryLines(*f.window), inMemory);
        QCOMPARE(f.listed(), listed);
    } else {
        QCOMPARE(folder.bytes(), fileBytesOf(after));
        QCOMPARE(memoryLines(*f.window), after);
        QCOMPARE(f.listed(), QStringList{});
    }
    // Every line of the rows is filed: the total counts what is left of them.
    QCOMPARE(f.caption("Label3"), QString::number((after.isEmpty() ? lines : after).size()));
    QCOMPARE(f.toolkit.messages(), messages);
    QVERIFY(!f.toolkit.busy());
    QVERIFY(!f.toolkit.boxShownWhileBusy());
}

// A word with three entries, the editor holding the last of them: Evet is the default for that one
// alone, and for none once the user said Evet to another.
void TestDeleting::chosenAmongSeveral_data()
{
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QList<bool>>("defaults");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("details"); // the first detail box after it

    // Enter at every question: the entry the editor holds goes, the other two stay.
    QTest::addRow("Enter at each")
        << QList<bool>{false, false, true} << QList<bool>{false, false, true}
        << QStringList{u"AĞAÇ\tsoy ağacı\t"_s, u"AĞAÇ\torman\t"_s} << u"orman"_s;
    QTest::addRow("Evet to another first")
        << QList<bool>{true, false, false} << QList<bool>{false, false, false}
        << QStringList{u"AĞAÇ\torman\t"_s, u"AĞAÇ\tkereste\t"_s} << u"kereste"_s;
}

void TestDeleting::chosenAmongSeveral()
{
    QFETCH(QList<bool>, answers);
    QFETCH(QList<bool>, defaults);
    QFETCH(QStringList, after);
    QFETCH(QString, details);

    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"AĞAÇ\tsoy ağacı\t"_s, u"AĞAÇ\torman\t"_s, u"AĞAÇ\tkereste\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    list(f)->setFocus();
    list(f)->setCurrentIndex(list(f)->model()->index(0, 0));
    QCOMPARE(box(f, "Text4")->text(), u"kereste"_s);
    for (bool a : answers)
        f.toolkit.answer({a});

    pressKey(list(f), Qt::Key_Delete);

    QCOMPARE(f.toolkit.confirmations().size(), 3);
    QCOMPARE(f.toolkit.confirmationDefaults(), defaults);
    QCOMPARE(memoryLines(*f.window), after);
    QCOMPARE(folder.bytes(), fileBytesOf(after));
    // The boxes show what is left of the word, the editor an entry it still has.
    QString shown;
    for (const QString &line : after)
        shown += line.section(u'\t', 0, 0) + u":\r\n"_s + line.section(u'\t', 1, 1) + u"\r\n\r\n"_s;
    QCOMPARE(f.control<DetailsBox>("Text2")->text(), shown);
    QCOMPARE(box(f, "Text4")->text(), details);
}

void TestDeleting::deleteTwice()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\t\t"_s, u"KAPI\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    box(f, "Text3")->setText(u"KALEM"_s);
    f.toolkit.answer({true});
    list(f)->setFocus();
    pressKey(list(f), Qt::Key_Delete);
    QCOMPARE(f.listed(), QStringList{});

    f.control<QPushButton>("Command6")->click();
    QCOMPARE(f.listed(), QStringList{u"KAPI"_s});
    list(f)->setFocus();
    pressKey(list(f), Qt::Key_Delete);

    // The second time there is nothing to delete: the user is told, the list stays.
    QCOMPARE(f.toolkit.confirmations().size(), 1);
    QCOMPARE(f.toolkit.messages(),
             QStringList{u"KALEM kelimesi sözlükte yok; silinecek bir şey bulunamadı."_s});
    QCOMPARE(f.listed(), QStringList{u"KAPI"_s});
    QCOMPARE(folder.bytes(), fileBytesOf({u"KAPI\t\t"_s}));
    QCOMPARE(f.caption("Label3"), u"1"_s);
}

void TestDeleting::otherKeysIgnored()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    // With a stored word in the box and a Yes waiting, a key wrongly taken for Delete would really
    // remove the entry.
    box(f, "Text3")->setText(u"KALEM"_s);
    f.toolkit.answer({true});
    list(f)->setFocus();
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Return, Qt::Key_K})
        pressKey(list(f), key);
    QCOMPARE(f.toolkit.confirmations(), QStringList{});
    QCOMPARE(memoryLines(*f.window), QStringList{u"KALEM\t\t"_s});
}

void TestDeleting::failedSave_data()
{
    // The shared rows must supply the columns "fault" and "reason", which failedSave() fetches by
    // name.
    addSaveFaultRows();
}

void TestDeleting::failedSave()
{
    QFETCH(SaveFault, fault);
    QFETCH(QString, reason);

    DictionaryFolder folder;
    std::unique_ptr<WindowFixture> f;
    if (fault == SaveFault::StartupIncomplete) {
        f = startWithUnreadLines(folder, {u"ARI\t\t"_s, u"KAPI\t\t"_s});
        QVERIFY(f);
        for (const QString &detail : {u"bir"_s, u"iki"_s}) {
            box(*f, "Text3")->setText(u"KALEM"_s);
            box(*f, "Text4")->setText(detail);
            f->control<QPushButton>("Command3")->click();
        }
        QCOMPARE(f->toolkit.messages(), QStringList{});
    } else {
        QVERIFY(folder.writeLines(
            {u"KALEM\tbir\t"_s, u"KALEM\tiki\t"_s, u"KAPI\t\t"_s, u"ARI\t\t"_s, u"ZEYTİN\t\t"_s}));
        f = std::make_unique<WindowFixture>(folder.path());
        QVERIFY(f->show());
    }
    const QStringList inMemory = memoryLines(*f->window);
    const QStringList listed = f->listed();
    QVERIFY(!listed.isEmpty());
    const QString total = f->caption("Label3");
    box(*f, "Text3")->setText(u"KALEM"_s);
    f->toolkit.answer({true, true});

    QByteArray onDisk = folder.bytes();
    list(*f)->setFocus();
    QVERIFY(
        saveUnderFault(fault, folder.path(), onDisk, [&] { pressKey(list(*f), Qt::Key_Delete); }));

    QCOMPARE(f->toolkit.confirmations().size(), 2);
    QCOMPARE(f->toolkit.messages(),
             QStringList{u"TEVRAN.TXT dosyası kaydedilemedi!\r\n"_s + reason});
    QCOMPARE(f->toolkit.callsOf(FakeToolkit::Kind::Message).first().title, programTitle());
    QCOMPARE(folder.bytes(), onDisk);
    QCOMPARE(QDir(folder.folder()).entryList(QDir::Files),
             QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));
    QCOMPARE(memoryLines(*f->window), inMemory);
    QCOMPARE(f->listed(), listed);
    QCOMPARE(f->caption("Label3"), total);
    QVERIFY(!f->toolkit.busy());
    QVERIFY(!f->toolkit.boxShownWhileBusy());
}

// The new file is in place but its folder cannot be synced: the deletion is made, memory keeps
// it, and the user learns that it may not survive a power cut.
void TestDeleting::folderNotSynced()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\t\t"_s, u"KAPI\t\t"_s, u"ARI\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    box(f, "Text3")->setText(u"KALEM"_s);
    f.toolkit.answer({true});
    list(f)->setFocus();
    QVERIFY(withUnreadableFolder(folder.folder(), [&] { pressKey(list(f), Qt::Key_Delete); }));

    QCOMPARE(
        f.toolkit.messages(),
        QStringList{u"Değişiklik TEVRAN.TXT dosyasına yazıldı, ancak klasördeki değişiklik diske "
                    u"kesin olarak yazılamadı.\r\nBir elektrik kesintisinde bu değişiklik "
                    u"kaybolabilir."_s});
    QCOMPARE(folder.bytes(), QByteArray("ARI\t\t\r\nKAPI\t\t\r\n"));
    QCOMPARE(memoryLines(*f.window), (QStringList{u"ARI\t\t"_s, u"KAPI\t\t"_s}));
    QCOMPARE(f.listed(), QStringList{});
    QCOMPARE(f.caption("Label3"), u"2"_s);

    // The next rewrite writes what memory holds: KALEM does not come back.
    box(f, "Text3")->setText(u"KAPI"_s);
    f.toolkit.answer({true});
    pressKey(list(f), Qt::Key_Delete);
    QCOMPARE(folder.bytes(), QByteArray("ARI\t\t\r\n"));
    QCOMPARE(f.caption("Label3"), u"1"_s);
}

namespace {

/// This process acts as another user (of one group) until it goes: root's own ids stay saved,
/// so that it can take them back.
struct ActingAs
{
    ActingAs(uid_t uid, gid_t gid)
    {
        const int n = ::getgroups(0, nullptr);
        groups.resize(size_t(n > 0 ? n : 0));
        ok = n >= 0 && ::getgroups(n, groups.data()) == n && ::setgroups(1, &gid) == 0 &&
             ::setegid(gid) == 0 && ::seteuid(uid) == 0;
    }
    ~ActingAs()
    {
        if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(groups.size(), groups.data()))
            qFatal("root's own ids could not be taken back");
    }
    std::vector<gid_t> groups;
    bool ok = false;
};

} // namespace

// Nobody's file of a group nobody is not in, rewritten by nobody: the new version cannot have
// that group, so the group's rights go, and a note says so; the deletion is made.
void TestDeleting::groupDroppedNoted()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\t\t"_s, u"KAPI\t\t"_s}));
    const QByteArray path = QFile::encodeName(folder.path());
    if (::geteuid() != 0 || ::chown(path.constData(), 65534, 4242) != 0) {
        const char *why = "the file cannot be given to another user and another group here";
        if (qEnvironmentVariableIntValue("TEVRAN_REQUIRE_FAULTS") == 1)
            QFAIL(why);
        QSKIP(why);
    }
    QCOMPARE(::chmod(path.constData(), 0640), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder.folder()).constData(), 0777), 0);
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    box(f, "Text3")->setText(u"KALEM"_s);
    f.toolkit.answer({true});
    list(f)->setFocus();
    {
        ActingAs nobody(65534, 65534);
        QVERIFY(nobody.ok);
        pressKey(list(f), Qt::Key_Delete);
    }
    QCOMPARE(folder.bytes(), fileBytesOf({u"KAPI\t\t"_s}));
    struct stat st;
    QCOMPARE(::stat(path.constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0600);
    QVERIFY(f.toolkit.messages().isEmpty());
    const auto *note = f.window->findChild<QLabel *>(u"PassiveNote"_s);
    QVERIFY(note && note->isVisible());
    QCOMPARE(note->text(),
             u"TEVRAN.TXT eski grubunda tutulamadığı için grubun dosyaya erişimi kaldırıldı."_s);
}

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included here;
// without it the test would not link.
QTEST_MAIN(TestDeleting)
#include "tst_deleting.moc"
