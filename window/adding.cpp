// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Adding an entry from the editor boxes.

#include "editorinput.h"
#include "oneframebutton.h"
#include "saving.h"
#include "tevran.h"
#include "wordlistmodel.h"

#include <QLineEdit>
#include <QPushButton>
#include <new>

namespace tevran {

void TEVRAN::Text3_Change()
{
    upperCaseInPlace(m_text3);
    // Another word in the word box: the detail boxes held back for a long entry are free again.
    if (!m_heldBackWord.isNull() && m_text3->text() != m_heldBackWord)
        holdBackDetails(false);
}

// Enter walks the editor, word to first detail to second detail to the EKLE button, so that an
// entry can be typed without the mouse. As with Tab, the next box's text is selected, so that
// what is typed there replaces the old details instead of being glued to them.

namespace {

void moveOnTo(QLineEdit *box)
{
    box->setFocus(Qt::TabFocusReason);
    box->selectAll();
}

} // namespace

void TEVRAN::Text3_KeyDown(int keyCode)
{
    if (keyCode == KeyEnter)
        moveOnTo(m_text4);
}

void TEVRAN::Text4_KeyDown(int keyCode)
{
    if (keyCode == KeyEnter)
        moveOnTo(m_text5);
}

void TEVRAN::Text5_KeyDown(int keyCode)
{
    if (keyCode == KeyEnter)
        m_command3->setFocus();
}

void TEVRAN::Command3_Click()
{
    // Refusals come before anything is written, and leave the boxes and the focus alone.
    if (const QString refusal = unwritableInput({m_text3, m_text4, m_text5}); !refusal.isEmpty()) {
        m_command3->drawNow();
        m_toolkit.message(refusal);
        return;
    }
    m_toolkit.setBusy(true);
    const std::optional<QStringList> held = editorFields();
    const WriteOutcome outcome = m_store.add(m_text3->text(), m_text4->text(), m_text5->text());
    if (outcome.reread) {
        showFileReadAgain(held);
        if (outcome.changed())
            emptyEditor();
        m_toolkit.setBusy(false);
        m_command3->drawNow();
        reportReadAgain(outcome, m_text3->text());
        return;
    }
    if (!outcome.changed()) {
        m_toolkit.setBusy(false);
        m_command3->drawNow();
        if (outcome.status.error == StoreError::NoLetter)
            m_toolkit.message(noLetterRefusal(m_text3->text()));
        else
            reportRefusal(outcome.status, appendFailedMessage(outcome.status));
        return;
    }
    // From here the entry is in the file and in memory: with no memory left to show it, the
    // user must not read that it was not added.
    try {
        m_words->insertSorted(outcome.entry);
        // The total is drawn at once with the list, the emptied boxes and the released button:
        // in the one frame that follows the click, not in one of its own before them.
        showTotal();
        emptyEditor();
    } catch (const std::bad_alloc &) {
        m_toolkit.setBusy(false);
        m_toolkit.message(savedNotShownMessage());
        return;
    }
    m_toolkit.setBusy(false);
    if (outcome.result == WriteOutcome::Result::SavedNotDurable) {
        m_command3->drawNow();
        m_toolkit.message(notDurableMessage(outcome.status));
    }
}

void TEVRAN::emptyEditor()
{
    m_text3->setText(QString());
    m_text4->setText(QString());
    m_text5->setText(QString());
    m_editorEntry.reset();
    m_text3->setFocus();
}

} // namespace tevran
