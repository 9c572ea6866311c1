// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "faketoolkit.h"
#include "tevran.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

namespace tevran {

/// The text as Windows-1254 bytes, from the tests' own table of the code page (the test's own
/// texts are always representable).
QByteArray cp1254Bytes(const QString &text);

/// Types a text into a widget key by key, as a person would, Turkish letters included
/// (QTest::keyClicks knows only ASCII).
void typeText(QWidget *widget, const QString &text);

/// Presses a key in a widget and releases it wherever the focus is by then, as the desktop
/// does (QTest::keyClick would send the release to the same widget).
void pressKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

/// A temporary folder holding the dictionary file of one test.
class DictionaryFolder
{
public:
    DictionaryFolder();

    bool isValid() const { return m_dir.isValid(); }
    QString folder() const { return m_dir.path(); }
    /// The dictionary file's path, TEVRAN.TXT in the folder.
    QString path() const;
    /// Writes the file's bytes as given.
    bool write(const QByteArray &bytes);
    /// Writes lines given as text, each ended by CR LF.
    bool writeLines(const QStringList &lines);
    /// The file's bytes now (empty when it cannot be read).
    QByteArray bytes() const;

private:
    QTemporaryDir m_dir;
};

/// A window on a dictionary folder, with the fake toolkit answering its boxes.
struct WindowFixture
{
    explicit WindowFixture(const QString &dictionaryPath);

    /// Shows the window (which runs start-up) and waits until it is exposed and active.
    bool show();

    template <typename T = QWidget> T *control(const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }

    /// Every word the list shows, top to bottom.
    QStringList listed() const;
    /// The text of a label or a button.
    QString caption(const char *name) const;
    /// The object name of the focused widget.
    QString focused() const;

    FakeToolkit toolkit;
    std::unique_ptr<TEVRAN> window;
};

} // namespace tevran
