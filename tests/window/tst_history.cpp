// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Undo and redo through the window's keys, reading the file again (F5), and the question that
// follows a write refused because another program changed the file.
#include "detailsbox.h"
#include "editsupport.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tevran;
using namespace Qt::StringLiterals;

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void undoRedo_data();
    void undoRedo();
    void typingUndoneFirst_data();
    void typingUndoneFirst();
    void boxMenu_data();
    void boxMenu();
    void answeredNo();
    void nothingToDo();
    void redoDroppedByNewChange();
    void failedUndo();
    void readAgain_data();
    void readAgain();
    void changedByAnotherProgram_data();
    void changedByAnotherProgram();
    void followedWhileIdle();
    void refusedUndoPassedOver_data();
    void refusedUndoPassedOver();
};

namespace {

const QString otherProgram = u"TEVRAN.TXT dosyası başka bir program tarafından değiştirilmiş."
                             u"\r\nYapmak istediğiniz değişiklik yapılmadı. Dosya yeniden "
                             u"okunsun mu?"_s;

QAbstractItemView *list(WindowFixture &f)
{
    return f.control<QAbstractItemView>("List1");
}

// One change made through its handler, Yes to every question it asks: "add" SİLGİ, "change"
// KALEM's first detail to 'yeni' (Yes to the first entry, No to the next), "delete" every KALEM.
void makeChange(WindowFixture &f, const QString &kind)
{
    const size_t kalem = f.window->store().entriesOf(u"KALEM").size();
    if (kind == u"add") {
        fillEditor(f, u"SİLGİ"_s, u"kalem izi"_s, QString());
        f.control<QPushButton>("Command3")->click();
    } else if (kind == u"change") {
        fillEditor(f, u"KALEM"_s, u"yeni"_s, QString());
        f.toolkit.answer({true});
        if (kalem > 1)
            f.toolkit.answer({false});
        f.control<QPushButton>("Command4")->click();
    } else {
        box(f, "Text3")->setText(u"KALEM"_s);
        for (size_t k = 0; k < kalem; ++k)
            f.toolkit.answer({true});
        list(f)->setFocus();
        pressKey(list(f), Qt::Key_Delete);
    }
}

void pressUndo(QWidget *w)
{
    pressKey(w, Qt::Key_Z, Qt::ControlModifier);
}

void pressRedo(QWidget *w, bool shiftZ = false)
{
    if (shiftZ)
        pressKey(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    else
        pressKey(w, Qt::Key_Y, Qt::ControlModifier);
}

// What the window shows of the dictionary and what it holds.
struct Shown
{
    QByteArray file;
    QStringList memory;
    QStringList listed;
    QString total;
    QString search;
    bool operator==(const Shown &) const = default;
};

Shown shown(WindowFixture &f, DictionaryFolder &folder)
{
    return {folder.bytes(), memoryLines(*f.window), f.listed(), f.caption("Label3"),
            box(f, "Text1")->text()};
}

} // namespace

void TestHistory::undoRedo_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("undoQuestion");
    QTest::addColumn<QString>("redoQuestion");
    QTest::addColumn<QStringList>("listedUndone"); // the prefix search of the step's word
    QTest::addColumn<QStringList>("listedRedone");
    QTest::addColumn<bool>("shiftZ"); // redo by Ctrl+Shift+Z instead of Ctrl+Y

    QTest::addRow("addition") << u"add"_s
                              << u"SİLGİ=\rkalem izi\r\r\r EKLENMESİ GERİ ALINACAKTIR!"_s
                              << u"SİLGİ=\rkalem izi\r\r\r YENİDEN EKLENECEKTİR!"_s << QStringList{}
                              << QStringList{u"SİLGİ"_s} << false;
    QTest::addRow("change")
        << u"change"_s
        << u"KALEM=\ryeni\r\r\rKALEM=\reski\r\r\r OLARAK ESKİ HALİNE DÖNDÜRÜLECEKTİR!"_s
        << u"KALEM=\reski\r\r\rKALEM=\ryeni\r\r\r OLARAK YENİDEN DEĞİŞTİRİLECEKTİR!"_s
        << QStringList{u"KALEM"_s, u"KALEM"_s} << QStringList{u"KALEM"_s, u"KALEM"_s} << true;
    QTest::addRow("deletion walk")
        << u"delete"_s << u"KALEM=\reski\r\r\rKALEM=\rikinci\r\r SİLİNMESİ GERİ ALINACAKTIR!"_s
        << u"KALEM=\reski\r\r\rKALEM=\rikinci\r\r YENİDEN SİLİNECEKTİR!"_s
        << QStringList{u"KALEM"_s, u"KALEM"_s} << QStringList{} << false;
}

// Ctrl+Z in a text box with typing to undo undoes that typing first, and Ctrl+Y (or
// Ctrl+Shift+Z) redoes it, asking nothing. Where there is none, Ctrl+Z asks, and puts memory
// and file back; Ctrl+Y makes the step again. The search box and the list show the step's word;
// the editor boxes keep what the user typed since.
void TestHistory::undoRedo()
{
    QFETCH(QString, kind);
    QFETCH(QString, undoQuestion);
    QFETCH(QString, redoQuestion);
    QFETCH(QStringList, listedUndone);
    QFETCH(QStringList, listedRedone);
    QFETCH(bool, shiftZ);

    DictionaryFolder folder;
    QVERIFY(
        folder.writeLines({u"KALEM\teski\t"_s, u"KAPI\t\t"_s, u"ARI\t\t"_s, u"KALEM\tikinci"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    const QStringList before = memoryLines(*f.window);
    makeChange(f, kind);
    const QStringList after = memoryLines(*f.window);
    QVERIFY(after != before);
    QCOMPARE(f.toolkit.messages(), QStringList{});

    fillEditor(f, QString(), QString(), QString());
    box(f, "Text4")->setFocus();
    typeText(box(f, "Text4"), u"yazıyorum"_s);
    f.toolkit.reset();
    pressUndo(box(f, "Text4"));
    QCOMPARE(box(f, "Text4")->text(), QString());
    pressRedo(box(f, "Text4"), shiftZ);
    QCOMPARE(box(f, "Text4")->text(), u"yazıyorum"_s);
    QCOMPARE(f.toolkit.calls().size(), 0);
    // The word box has nothing typed to undo: the key is the dictionary's.
    f.toolkit.answer({true});
    box(f, "Text3")->setFocus();
    pressUndo(box(f, "Text3"));

    QCOMPARE(f.toolkit.confirmations(), QStringList{undoQuestion});
    QCOMPARE(f.toolkit.callsOf(FakeToolkit::Kind::Confirm).first().title, u"UYARI"_s);
    QCOMPARE(memoryLines(*f.window), before);
    QCOMPARE(folder.bytes(), fileBytesOf(before));
    const QString word = kind == u"add" ? u"SİLGİ"_s : u"KALEM"_s;
    QCOMPARE(box(f, "Text1")->text(), word);
    QCOMPARE(f.listed(), listedUndone);
    QCOMPARE(f.caption("Label4"), u"Kelime Sayısı: "_s + QString::number(listedUndone.size()));
    QCOMPARE(f.caption("Label3"), QString::number(before.size()));
    QCOMPARE(box(f, "Text4")->text(), u"yazıyorum"_s);
    QCOMPARE(box(f, "Text3")->text(), QString());
    QCOMPARE(f.toolkit.messages(), QStringList{});
    QVERIFY(!f.toolkit.busy());
    QVERIFY(!f.toolkit.boxShownWhileBusy());

    box(f, "Text1")->clear();
    f.toolkit.reset();
    f.toolkit.answer({true});
    pressRedo(list(f), shiftZ);

    QCOMPARE(f.toolkit.confirmations(), QStringList{redoQuestion});
    QCOMPARE(memoryLines(*f.window), after);
    QCOMPARE(folder.bytes(), fileBytesOf(after));
    QCOMPARE(box(f, "Text1")->text(), word);
    QCOMPARE(f.listed(), listedRedone);
    QCOMPARE(f.caption("Label3"), QString::number(after.size()));
    QCOMPARE(box(f, "Text4")->text(), u"yazıyorum"_s);
    QCOMPARE(f.toolkit.messages(), QStringList{});
    QVERIFY(!f.toolkit.busy());
}

void TestHistory::typingUndoneFirst_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // The search and word boxes upper-case what is typed and keep their undo all the same.
    QTest::addRow("search box") << QByteArray("Text1") << u"kalem"_s << u"KALEM"_s;
    QTest::addRow("details box") << QByteArray("Text2") << u"not"_s << u"not"_s;
    QTest::addRow("word box") << QByteArray("Text3") << u"şişe"_s << u"ŞİŞE"_s;
    QTest::addRow("second detail") << QByteArray("Text5") << u"ılık"_s << u"ılık"_s;
    QTest::addRow("find box") << QByteArray("Text6") << u"iğne"_s << u"iğne"_s;
}

// Typing in any box is undone and redone by Ctrl+Z and Ctrl+Y as in every text box; once it is
// all undone, the next Ctrl+Z is the dictionary's.
void TestHistory::typingUndoneFirst()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KAPI\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    QWidget *target = f.control(name.constData());
    const auto textOf = [&] {
        if (auto *details = qobject_cast<DetailsBox *>(target))
            return details->text();
        return qobject_cast<QLineEdit *>(target)->text();
    };
    target->setFocus();
    typeText(target, typed);
    QCOMPARE(textOf(), shown);

    pressUndo(target);
    QCOMPARE(textOf(), QString());
    pressRedo(target);
    QCOMPARE(textOf(), shown);
    pressUndo(target);
    QCOMPARE(textOf(), QString());
    QCOMPARE(f.toolkit.calls().size() - f.toolkit.callsOf(FakeToolkit::Kind::Busy).size() -
                 f.toolkit.callsOf(FakeToolkit::Kind::Normal).size(),
             0);

    pressUndo(target);
    QCOMPARE(f.toolkit.messages(), QStringList{u"Geri alınacak bir değişiklik yok."_s});
}

void TestHistory::boxMenu_data()
{
    QTest::addColumn<bool>("typing");
    QTest::addRow("nothing typed: Ctrl+Z is the dictionary's") << false;
    QTest::addRow("typing to undo: Ctrl+Z is the box's") << true;
}

// The box's menu offers the dictionary's undo and redo under its own, and shows Ctrl+Z beside
// the dictionary's only when the box has nothing of its own to undo.
void TestHistory::boxMenu()
{
    QFETCH(bool, typing);
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KAPI\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    makeChange(f, u"add"_s);
    QLineEdit *target = box(f, "Text4");
    target->setFocus();
    if (typing)
        typeText(target, u"yeni"_s);

    QStringList actions;
    bool typingUndo = false;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction *action : menu->actions()) {
            if (action->text().startsWith(u"Sözlük"_s))
                actions.append(action->text() + (action->isEnabled() ? u""_s : u" (kapalı)"_s));
            else if (action->text().contains(u"Ctrl+Z"_s) ||
                     action->shortcut() == QKeySequence::Undo)
                typingUndo = action->isEnabled();
        }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(4, 4),
                            target->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(target, &event);

    QCOMPARE(actions, (QStringList{u"Sözlükteki son değişikliği geri al"_s +
                                       (typing ? u""_s : u"\tCtrl+Z"_s),
                                   u"Sözlükte geri alınan değişikliği yinele\tCtrl+Y (kapalı)"_s}));
    QCOMPARE(typingUndo, typing);
}

// No at the question changes nothing, and the step is still there to be asked about again.
void TestHistory::answeredNo()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\teski\t"_s, u"KAPI\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    makeChange(f, u"delete"_s);
    box(f, "Text1")->setText(u"KA"_s);
    const Shown deleted = shown(f, folder);
    f.toolkit.reset();
    f.toolkit.answer({false});

    pressUndo(box(f, "Text3"));

    QCOMPARE(f.toolkit.confirmations().size(), 1);
    QCOMPARE(shown(f, folder), deleted);

    f.toolkit.answer({false});
    pressUndo(list(f));
    QCOMPARE(f.toolkit.confirmations().size(), 2);
    QCOMPARE(f.toolkit.confirmations().at(1), f.toolkit.confirmations().at(0));
    QCOMPARE(shown(f, folder), deleted);
    QCOMPARE(f.toolkit.messages(), QStringList{});
}

void TestHistory::nothingToDo()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KAPI\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    const Shown start = shown(f, folder);

    pressUndo(box(f, "Text1"));
    pressRedo(box(f, "Text1"));
    pressRedo(box(f, "Text1"), true);

    QCOMPARE(f.toolkit.messages(), (QStringList{u"Geri alınacak bir değişiklik yok."_s,
                                                u"Yinelenecek bir değişiklik yok."_s,
                                                u"Yinelenecek bir değişiklik yok."_s}));
    QCOMPARE(f.toolkit.callsOf(FakeToolkit::Kind::Message).first().title, programTitle());
    QCOMPARE(f.toolkit.confirmations(), QStringList{});
    QCOMPARE(shown(f, folder), start);

    // Ctrl with another letter, and Z with another modifier, are no commands of the window's.
    pressKey(box(f, "Text3"), Qt::Key_X, Qt::ControlModifier);
    pressKey(box(f, "Text3"), Qt::Key_Z, Qt::AltModifier);
    pressKey(box(f, "Text3"), Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.toolkit.messages().size(), 3);
    QCOMPARE(f.toolkit.confirmations(), QStringList{});
}

// A new change after an undo drops what could be redone, as every editor does.
void TestHistory::redoDroppedByNewChange()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\teski\t"_s, u"KAPI\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    makeChange(f, u"add"_s);
    f.toolkit.answer({true});
    pressUndo(box(f, "Text1"));
    makeChange(f, u"delete"_s);
    f.toolkit.reset();

    pressRedo(box(f, "Text1"));
    QCOMPARE(f.toolkit.messages(), QStringList{u"Yinelenecek bir değişiklik yok."_s});

    // The deletion comes back first, then the addition's undo is gone too: it was undone.
    f.toolkit.answer({true});
    pressUndo(box(f, "Text1"));
    QCOMPARE(memoryLines(*f.window), (QStringList{u"KALEM\teski\t"_s, u"KAPI\t\t"_s}));
    pressUndo(box(f, "Text1"));
    QCOMPARE(f.toolkit.messages().last(), u"Geri alınacak bir değişiklik yok."_s);
}

// An undo whose rewrite fails tells it as a failed change does, leaves everything as it was,
// and keeps the step: the same undo goes through once there is room again.
void TestHistory::failedUndo()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\teski\t"_s, u"KAPI\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    makeChange(f, u"delete"_s);
    const Shown deleted = shown(f, folder);
    f.toolkit.reset();
    {
        FileSizeLimit limit(8);
        QVERIFY(limit.isArmed());
        f.toolkit.answer({true});
        pressUndo(box(f, "Text3"));
    }
    QCOMPARE(f.toolkit.messages(),
             QStringList{u"TEVRAN.TXT dosyası kaydedilemedi!\r\nDosya boyutu sınırı aşıldı."_s});
    QCOMPARE(shown(f, folder), deleted);
    QCOMPARE(QDir(folder.folder()).entryList(QDir::Files),
             QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));
    QVERIFY(!f.toolkit.busy());
    QVERIFY(!f.toolkit.boxShownWhileBusy());

    f.toolkit.answer({true});
    pressUndo(box(f, "Text1"));
    QCOMPARE(memoryLines(*f.window), (QStringList{u"KALEM\teski\t"_s, u"KAPI\t\t"_s}));
    QCOMPARE(f.toolkit.messages().size(), 1);
}

void TestHistory::readAgain_data()
{
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QStringList>("other");  // what another program left in the file
    QTest::addColumn<QStringList>("listed"); // the search box's prefix search, KA
    QTest::addColumn<bool>("detailsKept");   // KALEM, shown in the details box, is still there
    QTest::addRow("changed by another program, KALEM gone")
        << false
        << QStringList{u"ZEYTİN\t\t"_s, u"ARI\tarı\t"_s, u"KAPI\t\t"_s, u"SİLGİ\tkalem izi\t"_s}
        << QStringList{u"KAPI"_s} << false;
    QTest::addRow("changed by another program, KALEM kept")
        << false
        << QStringList{u"ZEYTİN\t\t"_s, u"KALEM\teski\t"_s, u"KAPI\t\t"_s, u"SİLGİ\tkalem izi\t"_s}
        << QStringList{u"KALEM"_s, u"KAPI"_s} << true;
    // A directory in the file's place: told as at start-up, nothing loaded, rewrites refused.
    QTest::addRow("unreadable") << true << QStringList{} << QStringList{} << false;
}

// F5 anywhere reads the file again: the other program's lines come in, the history goes on as
// after the watcher's read, the list is the search box's prefix search, the details box is
// emptied when its word is gone, and every other box keeps what it holds.
void TestHistory::readAgain()
{
    QFETCH(bool, unreadable);
    QFETCH(QStringList, other);
    QFETCH(QStringList, listed);
    QFETCH(bool, detailsKept);
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\teski\t"_s, u"KAPI\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    makeChange(f, u"add"_s);
    list(f)->setCurrentIndex(list(f)->model()->index(0, 0));
    const QString details = f.control<DetailsBox>("Text2")->text();
    QCOMPARE(details, u"KALEM:\r\neski\r\n\r\n"_s);
    fillEditor(f, u"KALE"_s, u"bir"_s, u"iki"_s);
    box(f, "Text6")->setText(u"ara"_s);
    box(f, "Text1")->setText(u"KA"_s);
    if (unreadable) {
        QVERIFY(QFile::remove(folder.path()));
        QVERIFY(QDir().mkdir(folder.path()));
    } else {
        QVERIFY(replaceFile(folder.path(), fileBytesOf(other)));
    }
    f.toolkit.reset();
    box(f, "Text4")->setFocus();

    pressKey(box(f, "Text4"), Qt::Key_F5);

    if (unreadable) {
        // Told in one message, after where the entries held went.
        QCOMPARE(f.toolkit.messages().size(), 1);
        QVERIFY(f.toolkit.messages().first().contains(u"TEVRAN.TXT.kopya-"_s));
        QVERIFY(f.toolkit.messages().first().endsWith(
            u"TEVRAN.TXT dosyası okunamadı!\r\nTEVRAN.TXT bir klasör, dosya değil."_s));
        QCOMPARE(f.caption("Label3"), u"0"_s);
    } else {
        QCOMPARE(f.toolkit.messages(), QStringList{});
        QCOMPARE(f.caption("Label3"), QString::number(other.size()));
        QCOMPARE(folder.bytes(), fileBytesOf(other));
    }
    QCOMPARE(f.listed(), listed);
    QCOMPARE(f.caption("Label4"), u"Kelime Sayısı: "_s + QString::number(listed.size()));
    QCOMPARE(f.control<DetailsBox>("Text2")->text(), detailsKept ? details : QString());
    QCOMPARE(f.toolkit.confirmations(), QStringList{});
    QCOMPARE(box(f, "Text1")->text(), u"KA"_s);
    QCOMPARE(box(f, "Text3")->text(), u"KALE"_s);
    QCOMPARE(box(f, "Text4")->text(), u"bir"_s);
    QCOMPARE(box(f, "Text5")->text(), u"iki"_s);
    QCOMPARE(box(f, "Text6")->text(), u"ara"_s);
    QVERIFY(!f.toolkit.busy());

    // The addition made before the reading is undone on the file as it now is.
    f.toolkit.answer({true});
    pressUndo(box(f, "Text3"));
    QCOMPARE(f.toolkit.confirmations(),
             QStringList{u"SİLGİ=\rkalem izi\r\r\r EKLENMESİ GERİ ALINACAKTIR!"_s});
    if (!unreadable) {
        QCOMPARE(f.toolkit.messages(), QStringList{});
        other.removeAll(u"SİLGİ\tkalem izi\t"_s);
        QStringList memory = memoryLines(*f.window);
        QCOMPARE(folder.bytes(), fileBytesOf(memory));
        memory.sort();
        other.sort();
        QCOMPARE(memory, other);
    }
}

void TestHistory::changedByAnotherProgram_data()
{
    QTest::addColumn<QString>("write");      // the write that finds the file changed
    QTest::addColumn<QStringList>("theirs"); // what the other program put in its place
    QTest::addColumn<QStringList>("after");  // the file's lines once the step is made
    QTest::addColumn<QString>("message");
    const QString kalem = u"KALEM\teski\t"_s, kapi = u"KAPI\t\t"_s, zeytin = u"ZEYTİN\t\t"_s;
    const QString silgi = u"SİLGİ\tkalem izi\t"_s;
    const QString merged = u"TEVRAN.TXT dosyası başka bir program tarafından değiştirilmişti; "
                           u"dosya yeniden okundu ve değişikliğiniz dosyanın şimdiki hâline "
                           u"uygulandı."_s;
    const QStringList theirs{kalem, kapi, zeytin};
    QTest::addRow("add: appended to their file")
        << u"add"_s << theirs << QStringList{kalem, kapi, zeytin, silgi} << merged;
    QTest::addRow("change: made where the entry's line still is")
        << u"change"_s << theirs << QStringList{kapi, u"KALEM\tyeni\t"_s, zeytin} << merged;
    QTest::addRow("delete: the line still there goes")
        << u"delete"_s << theirs << QStringList{kapi, zeytin} << merged;
    QTest::addRow("undo of an addition their copy holds")
        << u"undo"_s << QStringList{kalem, kapi, silgi, zeytin} << theirs << merged;
    QTest::addRow("redo of an addition")
        << u"redo"_s << theirs << QStringList{kalem, kapi, silgi, zeytin} << merged;
    QTest::addRow("redo of an addition their copy holds: not added twice")
        << u"redo"_s << QStringList{kalem, kapi, silgi, zeytin}
        << QStringList{kalem, kapi, silgi, zeytin} << merged;
    QTest::addRow("undo of a deletion whose line they put back: not put back twice")
        << u"undo deletion"_s << theirs << theirs << merged;
    QTest::addRow("change of an entry they changed: refused")
        << u"change"_s << QStringList{u"KALEM\tbaşka\t"_s, kapi, zeytin}
        << QStringList{u"KALEM\tbaşka\t"_s, kapi, zeytin}
        << u"KALEM=\r\neski\r\n\r\nBu kayıt başka bir program tarafından değiştirilmiş ya da "
           u"silinmiş; değişikliğiniz yapılmadı. Dosya yeniden okundu; liste dosyanın şimdiki "
           u"hâlini "
           u"gösteriyor."_s;
}

// A step that finds the file changed by another program reads it again and is made on what it
// holds now, without a question; the window then shows the file as it is, says so, and the
// history goes on. Only a step whose own entry the other program changed is refused.
void TestHistory::changedByAnotherProgram()
{
    QFETCH(QString, write);
    QFETCH(QStringList, theirs);
    QFETCH(QStringList, after);
    QFETCH(QString, message);

    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\teski\t"_s, u"KAPI\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    if (write == u"undo" || write == u"redo")
        makeChange(f, u"add"_s);
    if (write == u"undo deletion")
        makeChange(f, u"delete"_s);
    if (write == u"redo") {
        f.toolkit.answer({true});
        pressUndo(box(f, "Text3"));
    }
    QVERIFY(replaceFile(folder.path(), fileBytesOf(theirs)));
    f.toolkit.reset();

    if (write == u"add") {
        fillEditor(f, u"SİLGİ"_s, u"kalem izi"_s, QString());
        f.control<QPushButton>("Command3")->click();
    } else if (write == u"change") {
        fillEditor(f, u"KALEM"_s, u"yeni"_s, QString());
        f.toolkit.answer({true});
        f.control<QPushButton>("Command4")->click();
    } else if (write == u"delete") {
        box(f, "Text3")->setText(u"KALEM"_s);
        f.toolkit.answer({true});
        list(f)->setFocus();
        pressKey(list(f), Qt::Key_Delete);
    } else {
        f.toolkit.answer({true});
        write == u"redo" ? pressRedo(box(f, "Text3")) : pressUndo(box(f, "Text3"));
    }

    QVERIFY(!f.toolkit.confirmations().contains(otherProgram));
    QCOMPARE(f.toolkit.unansweredConfirms(), 0);
    QCOMPARE(folder.bytes(), fileBytesOf(after));
    QStringList files = QDir(folder.folder()).entryList(QDir::Files);
    QVERIFY(files.removeOne(u"TEVRAN.TXT.kilit"_s));
    // A line this run took out (by a deletion, or by the undo of an addition) back in their
    // file: an older copy written over the step, told with the copy of what was held, in the
    // same message.
    const bool olderCopy =
        write == u"undo deletion" || (write == u"redo" && theirs.contains(u"SİLGİ\tkalem izi\t"_s));
    if (olderCopy) {
        QCOMPARE(f.toolkit.messages().size(), 1);
        QVERIFY(f.toolkit.messages().first().contains(u"TEVRAN.TXT.kopya-"_s));
        QVERIFY(f.toolkit.messages().first().endsWith(message));
        QCOMPARE(files.size(), 2);
        QVERIFY(files.first().startsWith(u"TEVRAN.TXT.kopya-"_s) ||
                files.last().startsWith(u"TEVRAN.TXT.kopya-"_s));
    } else {
        QCOMPARE(f.toolkit.messages(), QStringList{message});
        QCOMPARE(files, QStringList{u"TEVRAN.TXT"_s});
    }
    QVERIFY(!f.toolkit.busy());
    // The window shows the file as it now is: the search box's prefix search, the true total.
    QStringList memory = memoryLines(*f.window), lines = after;
    memory.sort();
    lines.sort();
    QCOMPARE(memory, lines);
    const QString search = box(f, "Text1")->text();
    QStringList words;
    for (const QString &line : after)
        if (line.startsWith(search))
            words << line.section(u'\t', 0, 0);
    QStringList listed = f.listed();
    listed.sort();
    words.sort();
    QCOMPARE(listed, words);
    QCOMPARE(f.caption("Label3"), QString::number(after.size()));

    // The history survives the read: the step just made is undone on the file as it now is.
    if (write == u"add" || write == u"delete" ||
        (write == u"change" && message.startsWith(u"TEVRAN"))) {
        f.toolkit.reset();
        f.toolkit.answer({true});
        pressUndo(box(f, "Text1"));
        QCOMPARE(f.toolkit.messages(), QStringList{});
        QCOMPARE(folder.bytes(), fileBytesOf(theirs));
    }
}

// While the window is idle, another program's change of the file is read in: the list never
// shows a dictionary the file no longer holds, and this program's own writes read nothing.
void TestHistory::followedWhileIdle()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\teski\t"_s, u"KAPI\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    makeChange(f, u"add"_s);
    QTest::qWait(600);
    QCOMPARE(f.listed(), (QStringList{u"KALEM"_s, u"KAPI"_s, u"SİLGİ"_s}));

    QVERIFY(replaceFile(folder.path(), fileBytesOf({u"KALEM\teski\t"_s, u"SİLGİ\tkalem izi\t"_s,
                                                    u"ZEYTİN\t\t"_s})));
    QTRY_COMPARE_WITH_TIMEOUT(f.listed(), (QStringList{u"KALEM"_s, u"SİLGİ"_s, u"ZEYTİN"_s}), 5000);
    QCOMPARE(f.caption("Label3"), u"3"_s);
    QCOMPARE(f.toolkit.messages(), QStringList{});
    // The history goes on: the addition is undone on the file as it now is.
    f.toolkit.answer({true});
    pressUndo(box(f, "Text1"));
    QCOMPARE(folder.bytes(), fileBytesOf({u"KALEM\teski\t"_s, u"ZEYTİN\t\t"_s}));
}

void TestHistory::refusedUndoPassedOver_data()
{
    QTest::addColumn<bool>("watched"); // read in by the watcher before Ctrl+Z
    QTest::addColumn<bool>("passOver");
    QTest::addRow("found by the undo, passed over") << false << true;
    QTest::addRow("read by the watcher, passed over") << true << true;
    QTest::addRow("read by the watcher, kept") << true << false;
}

// An undo refused because another program changed the entry of the last change names the entry
// and asks whether to pass the step over. Evet drops it: the entry stays as the other program
// left it, the next Ctrl+Z undoes the change before it, and the dropped step is never redone.
// Hayır keeps it, to be asked about again.
void TestHistory::refusedUndoPassedOver()
{
    QFETCH(bool, watched);
    QFETCH(bool, passOver);
    const QString baska = u"KALEM\tbaşka\t"_s, kapi = u"KAPI\t\t"_s,
                  silgi = u"SİLGİ\tkalem izi\t"_s;
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\teski\t"_s, kapi}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    makeChange(f, u"add"_s);
    makeChange(f, u"change"_s);
    QVERIFY(replaceFile(folder.path(), fileBytesOf({baska, kapi, silgi})));
    if (watched)
        QTRY_VERIFY_WITH_TIMEOUT(memoryLines(*f.window).contains(baska), 5000);
    f.toolkit.reset();
    const QString changeQuestion =
        u"KALEM=\ryeni\r\r\rKALEM=\reski\r\r\r OLARAK ESKİ HALİNE DÖNDÜRÜLECEKTİR!"_s;
    const QString passOverQuestion =
        u"KALEM\r\nBu kayıt başka bir program tarafından değiştirilmiş ya da silinmiş; "
        u"değişikliği geri alınamıyor. Liste dosyanın şimdiki hâlini gösteriyor.\r\nBu adım "
        u"atlansın mı? Atlanırsa kayıt dosyadaki haliyle kalır ve bu adım bir daha ne geri "
        u"alınır ne yinelenir; Ctrl+Z ondan önceki değişikliği geri alır."_s;
    f.toolkit.answer({true, passOver});

    pressUndo(box(f, "Text1"));

    QCOMPARE(f.toolkit.confirmations(), (QStringList{changeQuestion, passOverQuestion}));
    QCOMPARE(f.toolkit.callsOf(FakeToolkit::Kind::Confirm).last().title, u"UYARI"_s);
    QCOMPARE(f.toolkit.messages(), QStringList{});
    QCOMPARE(folder.bytes(), fileBytesOf({baska, kapi, silgi}));
    QCOMPARE(f.caption("Label3"), u"3"_s);
    QVERIFY(!f.toolkit.busy());

    f.toolkit.reset();
    if (passOver)
        f.toolkit.answer({true});
    else
        f.toolkit.answer({true, false});
    pressUndo(box(f, "Text1"));
    if (!passOver) {
        QCOMPARE(f.toolkit.confirmations(), (QStringList{changeQuestion, passOverQuestion}));
        return;
    }
    QCOMPARE(f.toolkit.confirmations(),
             QStringList{u"SİLGİ=\rkalem izi\r\r\r EKLENMESİ GERİ ALINACAKTIR!"_s});
    QCOMPARE(folder.bytes(), fileBytesOf({baska, kapi}));
    pressUndo(box(f, "Text1"));
    QCOMPARE(f.toolkit.messages(), QStringList{u"Geri alınacak bir değişiklik yok."_s});

    f.toolkit.answer({true});
    pressRedo(box(f, "Text1"));
    QCOMPARE(folder.bytes(), fileBytesOf({baska, kapi, silgi}));
    pressRedo(box(f, "Text1"));
    QCOMPARE(f.toolkit.messages().last(), u"Yinelenecek bir değişiklik yok."_s);
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
