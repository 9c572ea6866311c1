// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "windowfixture.h"

#include "cp1254reference.h"
#include "wordlistmodel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTest>

namespace tevran {

// Gives window tests their surroundings: key input that behaves like a keyboard, a temporary
// dictionary file and a live window wired to the fake toolkit. A test writes the file through
// DictionaryFolder, hands its path to WindowFixture and calls show before typing, because the
// focus helpers need an active window. Afterwards it compares the file's bytes with the list,
// captions and focus read back from the window.
QByteArray cp1254Bytes(const QString &text)
{
    return reference::windows1254(text);
}

void typeText(QWidget *widget, const QString &text)
{
    for (QChar ch : text) {
        if (ch.unicode() < 0x80 && ch.isPrint()) {
            QTest::keyClick(widget, ch.toLatin1());
            continue;
        }
        // Characters outside printable ASCII go as raw key events whose text carries the character
        // itself. The key code is taken from the upper-case letter: ş (U+015F) is sent as key
        // 0x15E with the text "ş".
        Qt::Key key = Qt::Key_unknown;
        if (ch == u'\t')
            key = Qt::Key_Tab;
        else if (ch.isLetter())
            key = Qt::Key(ch.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(ch), Qt::NoModifier);
    }
}

void pressKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::sendKeyEvent(QTest::Press, widget, key, QString(), modifiers);
    // Focus is read again because the press may have moved it; with no focused widget the release
    // falls back to the first one.
    QWidget *target = QApplication::focusWidget();
    QTest::sendKeyEvent(QTest::Release, target ? target : widget, key, QString(), modifiers);
}

DictionaryFolder::DictionaryFolder() = default;

QString DictionaryFolder::path() const
{
    return m_dir.filePath(QStringLiteral("TEVRAN.TXT"));
}

bool DictionaryFolder::write(const QByteArray &bytes)
{
    QFile file(path());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

bool DictionaryFolder::writeLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += cp1254Bytes(line) + "\r\n";
    return write(bytes);
}

QByteArray DictionaryFolder::bytes() const
{
    QFile file(path());
    // A missing file and an empty one both give an empty array, so comparing with QByteArray()
    // cannot tell them apart.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

WindowFixture::WindowFixture(const QString &dictionaryPath)
    : window(std::make_unique<TEVRAN>(toolkit, dictionaryPath))
{}

bool WindowFixture::show()
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window.get());
}

QStringList WindowFixture::listed() const
{
    QStringList words;
    const WordListModel &model = window->wordList();
    for (int row = 0; row < model.count(); ++row)
        words.append(model.text(row));
    return words;
}

QString WindowFixture::caption(const char *name) const
{
    QWidget *w = control(name);
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    // An unknown name makes w null, both casts then yield null and the caption comes back empty.
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    return {};
}

QString WindowFixture::focused() const
{
    QWidget *w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
}

} // namespace tevran
