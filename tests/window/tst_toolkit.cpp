// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "qttoolkit.h"
#include "tolerant.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>

using namespace tevran;
using namespace Qt::StringLiterals;

// Tests the toolkit that puts up real boxes and pointers, and the Tolerant runner that carries on
// past failed steps. A box blocks its caller until it is answered, so the box tests call
// whenBoxShown first: it looks at the box from inside the box's own event loop and presses a
// button, and the findings are compared once the call has returned. The override pointer belongs
// to the whole application, so the tests that set it also leave it cleared.
class TestToolkit : public QObject
{
    Q_OBJECT

private slots:
    void lineBreaks_data();
    void lineBreaks();
    void messageBox();
    void confirmation_data();
    void confirmation();
    void busyIsAState();
    void tolerantGoesOn();

private:
    // Runs `look` on the modal box as soon as it is shown, then presses the button with `press`.
    static void whenBoxShown(std::function<void(QMessageBox *)> look, QString press);
};

void TestToolkit::whenBoxShown(std::function<void(QMessageBox *)> look, QString press)
{
    // A timer of zero fires at the next turn of an event loop, here the one the modal box runs.
    // The look function is moved into the timer because whenBoxShown returns before it is used.
    QTimer::singleShot(0, [look = std::move(look), press] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        look(box);
        // The text must match a button exactly: if none matches, the box stays open and the test
        // waits on it.
        for (QAbstractButton *button : box->buttons())
            if (button->text() == press)
                button->click();
    });
}

void TestToolkit::lineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The pair is one break. Changing every CR first would turn a\r\nb into a\n\nb.
    QTest::addRow("CR LF") << u"a\r\nb"_s << u"a\nb"_s;
    QTest::addRow("lone CR") << u"a\rb"_s << u"a\nb"_s;
    QTest::addRow("lone LF") << u"a\nb"_s << u"a\nb"_s;
    // The first CR has no LF after it and is a break by itself; the second forms a pair. Three
    // characters make two breaks.
    QTest::addRow("CR then CR LF: two breaks") << u"a\r\r\nb"_s << u"a\n\nb"_s;
    QTest::addRow("LF CR: two breaks") << u"a\n\rb"_s << u"a\n\nb"_s;
    QTest::addRow("at the end") << u"a\r"_s << u"a\n"_s;
    QTest::addRow("none") << u"a\tb"_s << u"a\tb"_s;
}

void TestToolkit::lineBreaks()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(QtToolkit::displayLineBreaks(text), shown);
}

void TestToolkit::messageBox()
{
    QtToolkit toolkit;
    QString title, text, copied;
    QStringList buttons;
    // Starts as something other than the expected PlainText, so the check cannot pass unless the
    // box was seen.
    Qt::TextFormat format = Qt::AutoText;
    whenBoxShown(
        [&](QMessageBox *box) {
            title = box->windowTitle();
            text = box->text();
            format = box->textFormat();
            for (QAbstractButton *b : box->buttons())
                buttons.append(b->text());
            // Ctrl+C on its button copies the box's text.
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(box->buttons().first(), Qt::Key_C, Qt::ControlModifier);
            copied = QGuiApplication::clipboard()->text();
        },
        u"Tamam"_s);
    toolkit.message(u"<b>KALEM</b>=\rbir\r\niki"_s);
    QCOMPARE(copied, u"<b>KALEM</b>=\nbir\niki"_s);
    QCOMPARE(title, u"TEVRAN PROGRAMI"_s);
    QCOMPARE(text, u"<b>KALEM</b>=\nbir\niki"_s);
    QCOMPARE(format, Qt::PlainText); // words from the file are never taken for markup
    QCOMPARE(buttons, QStringList{u"Tamam"_s});
}

void TestToolkit::confirmation_data()
{
    // Selects confirmDefaultNo or confirm. It changes which button is preset, not what a pressed
    // button answers.
    QTest::addColumn<bool>("defaultNo");
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("yes");
    QTest::addRow("Evet") << false << u"Evet"_s << true;
    QTest::addRow("Hayır") << false << u"Hayır"_s << false;
    QTest::addRow("Hayır the default, Evet") << true << u"Evet"_s << true;
    QTest::addRow("Hayır the default, Hayır") << true << u"Hayır"_s << false;
}

void TestToolkit::confirmation()
{
    QFETCH(bool, defaultNo);
    QFETCH(QString, press);
    QFETCH(bool, yes);
    QtToolkit toolkit;
    // The box has to open during busy work, to show that it puts up the arrow and gives the wait
    // pointer back afterwards.
    toolkit.setBusy(true);
    QString title, preset;
    QStringList buttons;
    Qt::CursorShape pointer = Qt::WaitCursor;
    whenBoxShown(
        [&](QMessageBox *box) {
            title = box->windowTitle();
            for (QAbstractButton *b : box->buttons())
                buttons.append(b->text());
            pointer = QGuiApplication::overrideCursor()->shape();
            preset = box->defaultButton() ? box->defaultButton()->text() : QString();
        },
        press);
    QCOMPARE(defaultNo ? toolkit.confirmDefaultNo(u"KALEM=\r"_s) : toolkit.confirm(u"KALEM=\r"_s),
             yes);
    QCOMPARE(title, u"UYARI"_s);
    QCOMPARE(preset, defaultNo ? u"Hayır"_s : u"Evet"_s); // the button Enter presses
    // The order of a box's buttons depends on the platform's style, so the captions are compared
    // sorted.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{u"Evet"_s, u"Hayır"_s}));
    QCOMPARE(pointer, Qt::ArrowCursor); // a box never waits under the busy pointer
    // The work is still going on after the answer, so the wait pointer must be back.
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    toolkit.setBusy(false);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestToolkit::busyIsAState()
{
    QtToolkit toolkit;
    toolkit.setBusy(true);
    // Qt keeps override pointers on a stack. Two pushes would need two restores, yet the single
    // setBusy(false) below must clear the pointer, so the second call may not push again.
    toolkit.setBusy(true);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    toolkit.setBusy(false);
    QVERIFY(!QGuiApplication::overrideCursor());
    toolkit.setBusy(false); // normal twice takes away nobody else's pointer
    // Stands for a pointer set by other code. The toolkit is not busy at this point, so its
    // setBusy(false) must not take this one off the stack.
    QGuiApplication::setOverrideCursor(Qt::CrossCursor);
    toolkit.setBusy(false);
    QVERIFY(QGuiApplication::overrideCursor());
    QGuiApplication::restoreOverrideCursor();
    {
        // Destroyed while still busy, the toolkit must take its own pointer back.
        QtToolkit leftBusy;
        leftBusy.setBusy(true);
    }
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestToolkit::tolerantGoesOn()
{
    Tolerant run;
    QStringList ran;
    // A function that returns nothing succeeds by coming to its end; one that returns bool, as
    // below, succeeds by returning true.
    QVERIFY(run.step(Failure::Unexpected, [&] { ran << u"1"_s; }));
    QVERIFY(!run.failed());
    QCOMPARE(run.lastFailureNumber(), 0);
    QVERIFY(!run.step(Failure::FileNotFound, [&] {
        ran << u"2"_s;
        return false;
    }));
    // The exception must not leave step(). The return type is written out because a lambda that
    // only throws would otherwise return void.
    QVERIFY(!run.step(Failure::FileRead, [&]() -> bool { throw std::runtime_error("x"); }));
    // Running out of memory is recorded as OutOfMemory, whatever failure the step was given.
    QVERIFY(!run.step(Failure::Unexpected, [&] { throw std::bad_alloc(); }));
    QVERIFY(run.step(Failure::NoBucket, [&] {
        ran << u"5"_s;
        return true;
    }));
    // Steps three and four throw before noting anything; the 5 shows that the run went on after
    // three failures. Its success does not clear them.
    QCOMPARE(ran, (QStringList{u"1"_s, u"2"_s, u"5"_s}));
    QVERIFY(run.failed());
    QCOMPARE(run.lastFailure(), Failure::OutOfMemory); // the last failure, not the first
    QCOMPARE(run.lastFailureNumber(), 2);
}

QTEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
