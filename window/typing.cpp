// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Typing in the text boxes: capitals in the search and word boxes, and a box's own undo before
// the dictionary's, by key and in the box's menu.

#include "alfabe.h"
#include "tevran.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <memory>

namespace tevran {

void TEVRAN::upperCaseInPlace(QLineEdit *box)
{
    const QString upper = UUCASE(box->text());
    // Setting an equal text would fire nothing anyway; skipping it keeps the box's undo.
    if (upper == box->text())
        return;
    // UUCASE keeps the length, so every place in the old text is the same place in the new
    // one: the caret and the selection stay where the user put them, which lets a word be
    // edited in its middle. setText alone would throw the caret to the end.
    const int cursor = box->cursorPosition();
    const int start = box->selectionStart();
    const int length = box->selectionLength();
    box->setText(upper);
    if (length == 0) {
        box->setCursorPosition(cursor);
    } else if (cursor == start) {
        box->setSelection(start + length, -length); // the caret at the selection's start
    } else {
        box->setSelection(start, length);
    }
}

bool TEVRAN::typeUpperCase(QObject *box, const QKeyEvent &key)
{
    if (box != m_text1 && box != m_text3)
        return false;
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    const QString upper = UUCASE(text);
    if (text.isEmpty() || upper == text)
        return false;
    // Upper-cased after the box took it, the text would be set anew, which empties the box's
    // undo; sent on as capitals, it is typing like any other.
    QKeyEvent capitals(key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
                       key.nativeVirtualKey(), key.nativeModifiers(), upper, key.isAutoRepeat(),
                       key.count());
    m_retyping = true;
    QCoreApplication::sendEvent(box, &capitals);
    m_retyping = false;
    return true;
}

bool TEVRAN::undoTyping(QObject *box, int keyCode, int shift)
{
    const bool back = keyCode == KeyZ && shift == CtrlMask;
    const bool again = (keyCode == KeyY && shift == CtrlMask) ||
                       (keyCode == KeyZ && shift == (CtrlMask | ShiftMask));
    if (auto *line = qobject_cast<QLineEdit *>(box)) {
        if (back && line->isUndoAvailable() && !line->isReadOnly()) {
            line->undo();
            return true;
        }
        if (again && line->isRedoAvailable() && !line->isReadOnly()) {
            line->redo();
            return true;
        }
    } else if (auto *details = qobject_cast<QPlainTextEdit *>(box)) {
        if (back && details->document()->isUndoAvailable()) {
            details->undo();
            return true;
        }
        if (again && details->document()->isRedoAvailable()) {
            details->redo();
            return true;
        }
    }
    return false;
}

void TEVRAN::showBoxMenu(QWidget *box, const QPoint &at)
{
    std::unique_ptr<QMenu> menu;
    bool typingBack = false, typingAgain = false;
    if (auto *line = qobject_cast<QLineEdit *>(box)) {
        menu.reset(line->createStandardContextMenu());
        typingBack = line->isUndoAvailable();
        typingAgain = line->isRedoAvailable();
    } else if (auto *details = qobject_cast<QPlainTextEdit *>(box)) {
        menu.reset(details->createStandardContextMenu(at));
        typingBack = details->document()->isUndoAvailable();
        typingAgain = details->document()->isRedoAvailable();
    }
    if (!menu)
        return;
    // The box's own undo comes first: the dictionary's takes Ctrl+Z once the box has nothing
    // left to undo, and the menu shows the key only then.
    menu->addSeparator();
    QAction *back = menu->addAction(QStringLiteral("Sözlükteki son değişikliği geri al") +
                                    (typingBack ? QString() : QStringLiteral("\tCtrl+Z")));
    back->setEnabled(m_store.undoStep().has_value());
    QAction *again = menu->addAction(QStringLiteral("Sözlükte geri alınan değişikliği yinele") +
                                     (typingAgain ? QString() : QStringLiteral("\tCtrl+Y")));
    again->setEnabled(m_store.redoStep().has_value());
    menu->setObjectName(QStringLiteral("boxMenu"));
    // The step is taken once the menu has closed, not from inside it.
    QAction *chosen = menu->exec(box->mapToGlobal(at));
    if (chosen == back)
        GERI_AL();
    else if (chosen == again)
        YINELE();
}

} // namespace tevran
