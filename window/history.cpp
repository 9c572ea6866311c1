// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Undoing and redoing the dictionary's changes, and reading the file again.

#include "detailsbox.h"
#include "editorinput.h"
#include "passivenote.h"
#include "saving.h"
#include "tevran.h"
#include "wordlistmodel.h"

#include <QLineEdit>
#include <optional>

namespace tevran {

namespace {

// One entry as the deletion question shows it: every field, each on a line of its own.
QString entryBlock(const Entry &entry)
{
    QString text = fieldInQuestion(entry.fields.first()) + QStringLiteral("=\r");
    for (qsizetype k = 1; k < entry.fields.size(); ++k)
        text += fieldInQuestion(entry.fields.at(k)) + u'\r';
    return text;
}

// Entries one after another, a blank line between two.
QString entryBlocks(const std::vector<Entry> &entries)
{
    QString text;
    for (const Entry &entry : entries) {
        if (!text.isEmpty())
            text += u'\r';
        text += entryBlock(entry);
    }
    return text;
}

// The question before an undo (back) or a redo: the step's entries and what becomes of them.
QString stepQuestion(const HistoryStep &step, bool back)
{
    switch (step.kind) {
    case HistoryStep::Kind::Addition:
        return entryBlocks(step.added) + (back ? QStringLiteral("\r EKLENMESİ GERİ ALINACAKTIR!")
                                               : QStringLiteral("\r YENİDEN EKLENECEKTİR!"));
    case HistoryStep::Kind::Change:
        // What the entry is now, then what it becomes.
        return back ? entryBlocks(step.added) + u'\r' + entryBlocks(step.removed) +
                          QStringLiteral("\r OLARAK ESKİ HALİNE DÖNDÜRÜLECEKTİR!")
                    : entryBlocks(step.removed) + u'\r' + entryBlocks(step.added) +
                          QStringLiteral("\r OLARAK YENİDEN DEĞİŞTİRİLECEKTİR!");
    case HistoryStep::Kind::Deletion:
        break;
    }
    return entryBlocks(step.removed) + (back ? QStringLiteral("\r SİLİNMESİ GERİ ALINACAKTIR!")
                                             : QStringLiteral("\r YENİDEN SİLİNECEKTİR!"));
}

// An undo refused because another program changed the step's entry: the question whether to
// pass the step over, so that the changes before it can still be undone.
QString passOverQuestion(const QString &entry)
{
    return entry + QStringLiteral("\r\nBu kayıt başka bir program tarafından değiştirilmiş ya "
                                  "da silinmiş; değişikliği geri alınamıyor. Liste dosyanın "
                                  "şimdiki hâlini gösteriyor.\r\nBu adım atlansın mı? Atlanırsa "
                                  "kayıt dosyadaki haliyle kalır ve bu adım bir daha ne geri "
                                  "alınır ne yinelenir; Ctrl+Z ondan önceki değişikliği geri "
                                  "alır.");
}

} // namespace

void TEVRAN::GERI_AL()
{
    takeStep(true);
}

void TEVRAN::YINELE()
{
    takeStep(false);
}

void TEVRAN::takeStep(bool back)
{
    const std::optional<HistoryStep> step = back ? m_store.undoStep() : m_store.redoStep();
    if (!step) {
        m_toolkit.message(back ? QStringLiteral("Geri alınacak bir değişiklik yok.")
                               : QStringLiteral("Yinelenecek bir değişiklik yok."));
        return;
    }
    if (!m_toolkit.confirm(stepQuestion(*step, back)))
        return;
    m_toolkit.setBusy(true);
    const std::optional<QStringList> held = editorFields();
    const WriteOutcome outcome = back ? m_store.undo() : m_store.redo();
    noteGroupDropped(outcome);
    if (outcome.status.error == StoreError::ChangedElsewhere) {
        // Named whether this walk read the file or the watcher had read it before.
        if (outcome.reread)
            showFileReadAgain(held);
        m_toolkit.setBusy(false);
        if (!back)
            m_toolkit.message(changedElsewhereMessage(step->word));
        else if (m_toolkit.confirm(passOverQuestion(step->word)))
            m_store.passOverUndo();
        return;
    }
    if (outcome.reread) {
        if (outcome.changed()) {
            m_text1->setText(step->word);
            m_listing = {Listing::Kind::Prefix, m_text1->text()};
        }
        showFileReadAgain(held);
        m_toolkit.setBusy(false);
        reportReadAgain(outcome, step->word);
        return;
    }
    if (!outcome.changed()) {
        m_toolkit.setBusy(false);
        reportRefusal(outcome.status, saveFailedMessage(outcome.status));
        return;
    }
    // The user sees at once what came back or went: the word's prefix search.
    m_text1->setText(step->word);
    m_listing = {Listing::Kind::Prefix, m_text1->text()};
    showListing(m_store.prefixSearch(m_listing.text));
    showTotal();
    m_toolkit.setBusy(false);
    if (outcome.result == WriteOutcome::Result::SavedNotDurable)
        m_toolkit.message(notDurableMessage(outcome.status));
}

void TEVRAN::YENIDEN_OKU()
{
    // Reading numbers the entries afresh: the entry the editor boxes hold is found again by its
    // fields.
    const std::optional<QStringList> held = editorFields();
    // The list shows lines of the memory that reading empties; it must let go of them first.
    m_words->clear();
    // The history goes on: its steps find their entries again by their lines.
    Form_Load(true);
    findAgainAfterReading(held);
}

void TEVRAN::findAgainAfterReading(const std::optional<QStringList> &held)
{
    m_editorEntry.reset();
    if (held) {
        for (const Entry &entry : m_store.entriesOf(held->first()))
            if (entry.fields == *held)
                m_editorEntry = entry.id;
    }
    // The details box never shows what the file no longer holds.
    showDetailsAgain(held);
}

std::optional<QStringList> TEVRAN::editorFields() const
{
    if (!m_editorEntry)
        return std::nullopt;
    return m_store.entry(*m_editorEntry).fields;
}

void TEVRAN::showFileReadAgain(const std::optional<QStringList> &held,
                               std::optional<ListPlace> place)
{
    if (!place)
        place = listPlace();
    // The list shows entries of the memory that reading emptied: it lets go of them first.
    m_words->clear();
    // The list the user was working with, on the file as it now is, not a new one.
    redoListing(*place);
    showTotal();
    findAgainAfterReading(held);
}

bool TEVRAN::reportReadAgain(const WriteOutcome &outcome, const QString &entry)
{
    if (!outcome.reread)
        return false;
    // One message, after what the read found that another program's change dropped.
    if (outcome.status.error == StoreError::ChangedElsewhere)
        tellReadFindings(changedElsewhereMessage(entry));
    else if (outcome.changed())
        tellReadFindings(readAgainNote());
    else if (outcome.status.error == StoreError::OtherEncoding)
        tellReadFindings(saveFailedMessage(outcome.status), true);
    else
        tellReadFindings(refusedAfterReadingMessage(outcome.status));
    return true;
}

void TEVRAN::noteGroupDropped(const WriteOutcome &outcome)
{
    if (outcome.changed() && outcome.groupDropped)
        m_note->say(groupDroppedNote());
}

void TEVRAN::reportRefusal(const StoreStatus &status, const QString &message)
{
    if (status.error == StoreError::OtherEncoding) {
        askToConvert(message);
        return;
    }
    if (status.error != StoreError::ChangedOnDisk) {
        m_toolkit.message(message);
        return;
    }
    // Writing stays refused until the file is read again, which brings the other program's
    // lines in.
    if (m_toolkit.confirm(QStringLiteral("TEVRAN.TXT dosyası başka bir program tarafından "
                                         "değiştirilmiş.\r\nYapmak istediğiniz değişiklik "
                                         "yapılmadı. Dosya yeniden okunsun mu?")))
        YENIDEN_OKU();
}

} // namespace tevran
