// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Adding an entry from the editor boxes.

#include "editorinput.h"
#include "oneframebutton.h"
#include "saving.h"
#include "tevran.h"
#include "wordlistmodel.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <new>
#include <tuple>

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

bool TEVRAN::selectChosenText(QLineEdit *box, const QEvent &event)
{
    // The press gives the box the focus before the box sees it: the focus tells a first click.
    if (event.type() == QEvent::FocusIn) {
        const std::optional<QStringList> chosen = editorFields();
        const qsizetype field = box == m_text3 ? 0 : box == m_text4 ? 1 : 2;
        const bool first = static_cast<const QFocusEvent &>(event).reason() == Qt::MouseFocusReason;
        m_clickedIntoChosen =
            first && chosen && !box->text().isEmpty() && box->text() == chosen->value(field)
                ? box
                : nullptr;
        return false;
    }
    if (event.type() != QEvent::MouseButtonPress || m_clickedIntoChosen != box)
        return false;
    m_clickedIntoChosen = nullptr;
    if (static_cast<const QMouseEvent &>(event).button() != Qt::LeftButton)
        return false;
    // The click would put the caret inside the old text, and typing would glue to it.
    box->selectAll();
    return true;
}

bool TEVRAN::confirmDetailsOfChosen()
{
    const std::optional<QStringList> chosen = editorFields();
    if (!chosen || m_text3->text() == chosen->value(0))
        return true;
    // Only a detail the user left as the chosen entry has it: one typed or emptied is the user's.
    QString left;
    QLineEdit *first = nullptr;
    int count = 0;
    for (const auto &[box, field, name] :
         {std::tuple{m_text4, 1, QStringLiteral("Birinci açıklama")},
          std::tuple{m_text5, 2, QStringLiteral("İkinci açıklama")}}) {
        if (box->text().isEmpty() || box->text() != chosen->value(field))
            continue;
        left += QStringLiteral("\r\n") + name + QStringLiteral(": ") + fieldInQuestion(box->text());
        if (!first)
            first = box;
        ++count;
    }
    if (!first)
        return true;
    const QString word = fieldInQuestion(m_text3->text());
    m_command3->drawNow();
    if (m_toolkit.confirmDefaultNo(
            QStringLiteral("Açıklama kutularında hâlâ %1 kelimesinin kaydı duruyor:")
                .arg(fieldInQuestion(chosen->value(0))) +
            left +
            (count == 1 ? QStringLiteral("\r\n\r\n%1 bu açıklamayla eklensin mi?")
                        : QStringLiteral("\r\n\r\n%1 bu açıklamalarla eklensin mi?"))
                .arg(word)))
        return true;
    // The user types the new word's own detail over the old one.
    first->setFocus(Qt::OtherFocusReason);
    first->selectAll();
    return false;
}

void TEVRAN::Command3_Click()
{
    // Refusals come before anything is written, and leave the boxes and the focus alone.
    if (const QString refusal = unwritableInput({m_text3, m_text4, m_text5}); !refusal.isEmpty()) {
        m_command3->drawNow();
        m_toolkit.message(refusal);
        return;
    }
    if (!confirmDetailsOfChosen())
        return;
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
