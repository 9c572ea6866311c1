// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "editsupport.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tevran;
using namespace Qt::StringLiterals;

class TestHelp : public QObject
{
    Q_OBJECT

private slots:
    void f1ShowsHelp_data();
    void f1ShowsHelp();
    void screenReaderDescriptions();
    void placeholdersAreNotText();
    void totalHasAnAccessibleName();
    void listItemFocusedWithTheList();
    void screenReaderText_data();
    void screenReaderText();
    void windowIsAFrame();
};

void TestHelp::f1ShowsHelp_data()
{
    QTest::addColumn<QByteArray>("focus");
    // The window's preview sees F1 wherever the focus is.
    QTest::addRow("search box") << QByteArray("Text1");
    QTest::addRow("list") << QByteArray("List1");
    QTest::addRow("second detail") << QByteArray("Text5");
    QTest::addRow("END button") << QByteArray("Command2");
}

void TestHelp::f1ShowsHelp()
{
    QFETCH(QByteArray, focus);
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\t\t"_s}));
    // A relative name, as the program is started: the help gives the full path all the same.
    const struct InFolder
    {
        QString previous = QDir::currentPath();
        ~InFolder() { QDir::setCurrent(previous); }
    } inFolder;
    QVERIFY(QDir::setCurrent(folder.folder()));
    WindowFixture f(u"TEVRAN.TXT"_s);
    QVERIFY(f.show());
    QWidget *target = f.control(focus.constData());
    QVERIFY(target);
    target->setFocus();

    pressKey(target, Qt::Key_F1);

    QCOMPARE(f.toolkit.messages().size(), 1);
    QCOMPARE(f.toolkit.callsOf(FakeToolkit::Kind::Message).first().title, programTitle());
    const QStringList lines = f.toolkit.messages().first().split(u"\r\n"_s);
    // One line per key, the key first.
    for (const QString &key :
         {u"F3 — "_s, u"F4 — "_s, u"Yazarken — "_s, u"Enter — "_s, u"Aşağı ok — "_s, u"Delete — "_s,
          u"Esc — "_s, u"F5 — "_s, u"Ctrl+Z — "_s, u"Ctrl+Y ya da Ctrl+Shift+Z — "_s, u"F1 — "_s}) {
        QVERIFY2(std::count_if(lines.cbegin(), lines.cend(),
                               [&](const QString &line) { return line.startsWith(key); }) == 1,
                 qPrintable(key));
    }
    for (const QString &how :
         {u"Eklemek: "_s, u"Değiştirmek: "_s, u"Silmek: "_s, u"Türkçe harfler olmadan aramak: "_s})
        QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                             [&](const QString &line) { return line.startsWith(how); }),
                 qPrintable(how));
    QVERIFY(
        lines.contains(u"Sözlük dosyası: "_s + QDir(folder.folder()).filePath(u"TEVRAN.TXT"_s)));
    QVERIFY(lines.contains(u"Sürüm: 1.00"_s));
    // That the window follows other programs' changes, which it does without being asked.
    QVERIFY(lines.contains(
        u"Başka bir program dosyayı değiştirirse pencere dosyayı kendiliğinden yeniden okur."_s));

    // Help changes nothing: the focus, the list and the file stay as they were.
    QCOMPARE(f.focused(), QString::fromLatin1(focus));
    QCOMPARE(f.listed(), QStringList{u"KALEM"_s});
    QVERIFY(!f.toolkit.busy());
}

void TestHelp::screenReaderDescriptions()
{
    DictionaryFolder folder;
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    // Each control that takes input or acts has a tooltip, and a screen reader reads it as the
    // control's description; the key is named where there is one. The search box, where the
    // focus starts, names F1 too, so that help is found.
    const QList<std::pair<const char *, QString>> controls{
        {"Text1", u"F3"_s},      {"Text2", QString()},     {"Text3", u"Enter"_s},
        {"Text4", u"Enter"_s},   {"Text5", u"Enter"_s},    {"Text6", u"F4"_s},
        {"List1", u"Delete"_s},  {"Command2", u"Esc"_s},   {"Command3", QString()},
        {"Command4", QString()}, {"Command5", u"Enter"_s}, {"Command6", QString()},
        {"Label3", QString()}};
    QVERIFY(f.control("Text1")->toolTip().contains(u"F1"_s));
    for (const auto &[name, key] : controls) {
        QWidget *control = f.control(name);
        QVERIFY2(control, name);
        QVERIFY2(!control->toolTip().isEmpty(), name);
        QVERIFY2(control->toolTip().contains(key), name);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY2(accessible, name);
        QCOMPARE(accessible->text(QAccessible::Description), control->toolTip());
    }
}

void TestHelp::placeholdersAreNotText()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\tyazı aracı\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    const QList<std::pair<const char *, QString>> hints{{"Text3", u"Kelime"_s},
                                                        {"Text4", u"Birinci açıklama"_s},
                                                        {"Text5", u"İkinci açıklama"_s},
                                                        {"Text6", u"Aranacak metin"_s}};
    for (const auto &[name, hint] : hints) {
        auto *box = f.control<QLineEdit>(name);
        QCOMPARE(box->placeholderText(), hint);
        QCOMPARE(box->text(), QString());
    }
    // The boxes still read as empty: EKLE with them untouched refuses an empty word.
    f.control<QPushButton>("Command3")->click();
    QCOMPARE(f.toolkit.messages(), QStringList{u"Kelime boş olamaz!"_s});
    QCOMPARE(folder.bytes(), cp1254Bytes(u"KALEM\tyazı aracı\t\r\n"_s));
    // And BUL with an empty find box lists every word.
    f.control<QPushButton>("Command5")->click();
    QCOMPARE(f.listed(), QStringList{u"KALEM"_s});
}

void TestHelp::totalHasAnAccessibleName()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\t\t"_s, u"KAPI\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    auto *total = f.control<QLabel>("Label3");
    auto name = [&] {
        return QAccessible::queryAccessibleInterface(total)->text(QAccessible::Name);
    };
    QCOMPARE(total->text(), u"2"_s);
    QCOMPARE(name(), u"Toplam: 2"_s);

    // An addition changes both at once.
    f.control<QLineEdit>("Text3")->setText(u"KAVAK"_s);
    f.control<QPushButton>("Command3")->click();
    QCOMPARE(total->text(), u"3"_s);
    QCOMPARE(name(), u"Toplam: 3"_s);
}

void TestHelp::screenReaderText_data()
{
    QTest::addColumn<int>("entries");
    QTest::addRow("two entries") << 2;
    // More lines than one paragraph of the box holds.
    QTest::addRow("forty entries") << 40;
}

// A screen reader reads the details box with plain line ends between its lines, whatever the
// box uses to draw them, at the same offsets the box's own events give.
void TestHelp::screenReaderText()
{
    QFETCH(int, entries);
    QStringList lines;
    QString expected;
    for (int i = 0; i < entries; ++i) {
        lines.append(u"KALEM\tbir %1\tiki"_s.arg(i));
        expected += u"KALEM:\nbir %1\niki\n"_s.arg(i);
    }
    // The line end that ends the block is read too, though the box shows no empty line for it.
    DictionaryFolder folder;
    QVERIFY(folder.writeLines(lines));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    auto *list = f.control<QAbstractItemView>("List1");
    list->setCurrentIndex(list->model()->index(0, 0));

    QAccessibleInterface *details = QAccessible::queryAccessibleInterface(f.control("Text2"));
    QVERIFY(details);
    QAccessibleTextInterface *text = details->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), expected.size());
    QCOMPARE(text->text(0, text->characterCount()), expected);
    QCOMPARE(text->text(6, 12), expected.mid(6, 6));
    // Lines are found by their plain line ends.
    int start = -1, end = -1;
    const QString line = text->textAtOffset(8, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(line.trimmed(), u"bir 0"_s);
    QCOMPARE(start, 7);
    QVERIFY(details->state().multiLine);
}

// The main window is a frame to a screen reader, as every top-level window is.
void TestHelp::windowIsAFrame()
{
    DictionaryFolder folder;
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(f.window.get());
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), f.window->windowTitle());
}

// A screen reader reads the list's item as focused only while the list has the focus: never two
// focused objects at once. The item is where the user left it when the list has the focus back.
void TestHelp::listItemFocusedWithTheList()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\t\t"_s, u"KAPI\t\t"_s, u"KASA\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    auto *list = f.control<QAbstractItemView>("List1");
    QAccessibleTableInterface *table =
        QAccessible::queryAccessibleInterface(list)->tableInterface();
    QVERIFY(table);
    const auto focusedRows = [&] {
        QList<int> rows;
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->cellAt(row, 0)->state().focused)
                rows << row;
        return rows;
    };
    list->setFocus();
    list->setCurrentIndex(list->model()->index(1, 0));
    QCOMPARE(focusedRows(), QList<int>{1});

    box(f, "Text4")->setFocus();
    QTRY_COMPARE(f.focused(), u"Text4"_s);
    QCOMPARE(focusedRows(), QList<int>{});
    QVERIFY(list->selectionModel()->isSelected(list->model()->index(1, 0)));

    list->setFocus();
    QTRY_COMPARE(focusedRows(), QList<int>{1});
    pressKey(list, Qt::Key_Down);
    QCOMPARE(box(f, "Text1")->text(), u"KASA"_s);
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
