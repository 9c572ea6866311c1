// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "qttoolkit.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

namespace tevran {

namespace {

// Ctrl+C in a box copies its text, so that the path F1 gives, or a message to pass on, can be
// pasted elsewhere.
class CopyableBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(text());
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
};

// The boxes are modal inside the handler that shows them. Their text is always shown as plain
// text: entries come from the user's file, and a word such as "<b>" must appear as typed, not
// be taken for markup.
QMessageBox *makeBox(const QString &text, const QString &title)
{
    auto *box = new CopyableBox(QApplication::activeWindow());
    box->setIcon(QMessageBox::NoIcon);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(title);
    box->setText(QtToolkit::displayLineBreaks(text));
    return box;
}

// A box must be usable even while the busy pointer is set around it.
class PointerPause
{
public:
    explicit PointerPause(bool busy) : m_busy(busy)
    {
        if (m_busy)
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~PointerPause()
    {
        if (m_busy)
            QGuiApplication::restoreOverrideCursor();
    }

private:
    bool m_busy;
};

} // namespace

QtToolkit::~QtToolkit()
{
    setBusy(false);
}

QString QtToolkit::displayLineBreaks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == u'\r') {
            out.append(u'\n');
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            out.append(ch);
        }
    }
    return out;
}

void QtToolkit::message(const QString &text, const QString &title)
{
    PointerPause pause(m_busy);
    std::unique_ptr<QMessageBox> box(makeBox(text, title));
    QPushButton *ok = box->addButton(QStringLiteral("Tamam"), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    box->exec();
}

bool QtToolkit::confirm(const QString &text, const QString &title)
{
    return ask(text, title, true);
}

bool QtToolkit::confirmDefaultNo(const QString &text, const QString &title)
{
    return ask(text, title, false);
}

bool QtToolkit::ask(const QString &text, const QString &title, bool yesIsDefault)
{
    PointerPause pause(m_busy);
    std::unique_ptr<QMessageBox> box(makeBox(text, title));
    QPushButton *yes = box->addButton(QStringLiteral("Evet"), QMessageBox::YesRole);
    QPushButton *no = box->addButton(QStringLiteral("Hayır"), QMessageBox::NoRole);
    box->setDefaultButton(yesIsDefault ? yes : no);
    box->setEscapeButton(no);
    box->exec();
    return box->clickedButton() == yes;
}

void QtToolkit::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void QtToolkit::endProgram()
{
    setBusy(false);
    QCoreApplication::quit();
}

} // namespace tevran
