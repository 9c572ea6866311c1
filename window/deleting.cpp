// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Deleting the entries of the word in the word box (Delete in the list).

#include "editorinput.h"
#include "saving.h"
#include "tevran.h"
#include "wordlistmodel.h"

#include <QLineEdit>
#include <algorithm>
#include <vector>

namespace tevran {

namespace {

// Every field of the entry, then the warning.
QString deleteQuestion(const QStringList &fields)
{
    QString text = fieldInQuestion(fields.first()) + QStringLiteral("=\r");
    for (qsizetype k = 1; k < fields.size(); ++k)
        text += fieldInQuestion(fields.at(k)) + u'\r';
    return text + QStringLiteral("\r ADLI KELİME SİLİNECEKTİR!");
}

} // namespace

void TEVRAN::List1_KeyDown(int keyCode)
{
    if (keyCode != KeyDelete)
        return;
    m_toolkit.setBusy(true);
    const QString w = m_text3->text();
    m_toolkit.setBusy(false);

    // No bucket, nothing to delete: the list and the file stay as they are.
    if (!m_store.hasBucket(w))
        return;

    // The entries to offer are chosen before anything is removed, so that two equal entries
    // side by side are both offered.
    const std::vector<Entry> entries = m_store.entriesOf(w);
    if (entries.empty()) {
        // The letter is there but not the word: say so, instead of emptying the list for nothing.
        m_toolkit.message(w +
                          QStringLiteral(" kelimesi sözlükte yok; silinecek bir şey bulunamadı."));
        return;
    }
    // Each entry is offered on its own: Hayır passes over it and the walk goes on, so that a
    // later entry of the word can still be deleted. Evet is the default only for the entry the
    // editor boxes hold (or the word's only one), and only until the user said Evet once: one
    // habitual Enter never takes a second meaning with it.
    std::vector<EntryId> confirmed;
    for (const Entry &entry : entries) {
        const bool chosen = confirmed.empty() && (entry.id == m_editorEntry || entries.size() == 1);
        const QString question = deleteQuestion(entry.fields);
        if (chosen ? m_toolkit.confirm(question) : m_toolkit.confirmDefaultNo(question))
            confirmed.push_back(entry.id);
    }
    // Nothing confirmed: everything stays as it was, the list included.
    if (confirmed.empty())
        return;

    // Busy while the rewrite runs, and while it waits its turn behind another TEVRAN.
    m_toolkit.setBusy(true);
    const std::optional<QStringList> held = editorFields();
    const WriteOutcome outcome = m_store.remove(confirmed);
    noteGroupDropped(outcome);
    if (outcome.reread) {
        showFileReadAgain(held);
        m_toolkit.setBusy(false);
        reportReadAgain(outcome, w);
        return;
    }
    m_toolkit.setBusy(false);
    if (!outcome.changed()) {
        showTotal();
        reportRefusal(outcome.status, saveFailedMessage(outcome.status));
        return;
    }
    m_words->clear();
    m_listing = {Listing::Kind::None, {}};
    if (m_editorEntry &&
        std::find(confirmed.begin(), confirmed.end(), *m_editorEntry) != confirmed.end())
        m_editorEntry.reset();
    // The details box and the editor boxes no longer show what was deleted.
    showDetailsAgain(held);
    showTotal();
    if (outcome.result == WriteOutcome::Result::SavedNotDurable)
        m_toolkit.message(notDurableMessage(outcome.status));
}

} // namespace tevran
