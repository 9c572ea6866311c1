// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Changing the entries of the word in the word box.

#include "editorinput.h"
#include "saving.h"
#include "tevran.h"

#include <QLineEdit>
#include <vector>

namespace tevran {

namespace {

// An entry as the messages show it: its word, then each detail on a line of its own.
QString entryText(const QStringList &fields)
{
    return fields.value(0) + QStringLiteral("=\r\n") + fields.mid(1).join(QStringLiteral("\r\n"));
}

// The old entry with every field it has, a blank line, then the new one.
QString changeQuestion(const QStringList &fields, const QString &w, const QString &d1,
                       const QString &d2)
{
    QString text = fieldInQuestion(fields.first()) + QStringLiteral("=\r");
    for (qsizetype k = 1; k < fields.size(); ++k)
        text += fieldInQuestion(fields.at(k)) + u'\r';
    text += u'\r';
    text += w + QStringLiteral("=\r\n") + d1 + QStringLiteral("\r\n") + d2 +
            QStringLiteral("\r\nolarak değiştirilecektir!");
    return text;
}

} // namespace

void TEVRAN::Command4_Click()
{
    const QString w = m_text3->text();
    m_toolkit.setBusy(true);
    // No bucket, nothing to change: nothing is shown, not even a refusal of the other boxes.
    if (!m_store.hasBucket(w)) {
        m_toolkit.setBusy(false);
        return;
    }
    if (const QString refusal = unwritableInput({m_text3, m_text4, m_text5}); !refusal.isEmpty()) {
        m_toolkit.setBusy(false);
        m_toolkit.message(refusal);
        return;
    }
    const QString d1 = m_text4->text();
    const QString d2 = m_text5->text();

    // The entries to offer are chosen before anything changes, so that each is offered once
    // however the bucket shifts, and a line written by this walk is never offered again.
    const std::vector<Entry> entries = m_store.entriesOf(w);
    if (entries.empty()) {
        // The letter is there but not the word: say so, or the click would seem lost.
        m_toolkit.setBusy(false);
        m_toolkit.message(
            w + QStringLiteral(" kelimesi sözlükte yok; değiştirilecek bir şey bulunamadı."));
        return;
    }
    // Each entry is offered on its own: Hayır passes over it and the walk goes on, so that a
    // later entry of the word can be changed without writing over the earlier ones. Of several
    // entries, only the one the editor boxes were filled from has Evet as the default button, and
    // only while nothing was changed yet: once the user said Evet to one, Enter passes over the
    // rest, so that one habitual key never writes the same text over a second meaning.
    std::vector<Entry> walk = entries;
    bool changedOne = false;
    std::vector<bool> gone(walk.size()); // taken out by another program meanwhile
    for (size_t n = 0; n < walk.size(); ++n) {
        const Entry &entry = walk[n];
        if (gone[n])
            continue;
        const QString question = changeQuestion(entry.fields, w, d1, d2);
        // An entry too long for the editor boxes was not put into them: Evet is never its default.
        const bool chosen = !changedOne && (entry.id == m_editorEntry ||
                                            (entries.size() == 1 && m_text4->isEnabled()));
        if (!(chosen ? m_toolkit.confirm(question) : m_toolkit.confirmDefaultNo(question)))
            continue;
        const std::optional<QStringList> held =
            entry.id == m_editorEntry ? std::optional<QStringList>() : editorFields();
        const WriteOutcome outcome = m_store.replace(entry.id, w, d1, d2);
        noteGroupDropped(outcome);
        changedOne = changedOne || outcome.changed();
        if (outcome.reread) {
            // The entries still to be offered are found again by their text, each once.
            const QStringList written{w, d1, d2};
            showFileReadAgain(outcome.changed() && entry.id == m_editorEntry
                                  ? std::optional<QStringList>(written)
                                  : held);
            std::vector<Entry> now = m_store.entriesOf(w);
            for (size_t later = n + 1; later < walk.size(); ++later) {
                const auto same = std::find_if(now.begin(), now.end(), [&](const Entry &e) {
                    return e.fields == walk[later].fields;
                });
                gone[later] = same == now.end();
                if (!gone[later]) {
                    walk[later].id = same->id;
                    now.erase(same);
                }
            }
            m_toolkit.setBusy(false);
            reportReadAgain(outcome, entryText(entry.fields));
            if (!outcome.changed())
                return;
            m_toolkit.setBusy(true);
            continue;
        }
        showTotal();
        if (!outcome.changed()) {
            m_toolkit.setBusy(false);
            reportRefusal(outcome.status, saveFailedMessage(outcome.status));
            return;
        }
        // The editor boxes now hold the entry just written.
        if (entry.id == m_editorEntry)
            m_editorEntry = outcome.entry;
        // The details box shows the word's entries as the file now holds them.
        showDetailsAgain(std::nullopt);
        if (outcome.result == WriteOutcome::Result::SavedNotDurable)
            m_toolkit.message(notDurableMessage(outcome.status));
    }
    m_toolkit.setBusy(false);
}

} // namespace tevran
