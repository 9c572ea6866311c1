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

// The old entry with every field it has, a blank line, then the new one.
QString changeQuestion(const QString &oldLine, const QString &w, const QString &d1,
                       const QString &d2)
{
    const QStringList fields = oldLine.split(u'\t');
    QString text = fields.first() + QStringLiteral("=\r");
    for (qsizetype k = 1; k < fields.size(); ++k)
        text += fields.at(k) + u'\r';
    text += u'\r';
    text += w + QStringLiteral("=\r\n") + d1 + QStringLiteral("\r\n") + d2 +
            QStringLiteral("\r\nolarak değiştirilecektir!");
    return text;
}

} // namespace

void TEVRAN::Command4_Click()
{
    if (const QString refusal = unwritableInput({m_text3, m_text4, m_text5}); !refusal.isEmpty()) {
        m_toolkit.message(refusal);
        return;
    }
    const QString w = m_text3->text();
    const QString d1 = m_text4->text();
    const QString d2 = m_text5->text();

    m_toolkit.setBusy(true);
    const int letter = m_dictionary.findBucket(w);
    if (letter == 0) {
        m_toolkit.setBusy(false);
        return;
    }

    // The entries to offer are chosen before anything changes, so that each is offered once
    // however the bucket shifts, and a line written by this walk is never offered again.
    const std::vector<EntryId> matches = m_dictionary.entriesOfWord(letter, w);

    const QByteArray newLine = entryLineBytes(w, d1, d2);
    for (EntryId id : matches) {
        if (!m_toolkit.confirm(changeQuestion(m_dictionary.line(id), w, d1, d2)))
            break;
        const Dictionary::BucketSnapshot before = m_dictionary.snapshot(letter);
        // Only this walk changes the bucket, so the entry is still there.
        if (!m_dictionary.removeEntry(letter, id))
            continue;
        m_dictionary.append(letter, newLine);
        if (const StoreStatus status = rewriteDictionary(m_file, m_dictionary, m_loadIncomplete);
            !status.ok()) {
            m_dictionary.restore(before);
            showTotal();
            m_toolkit.setBusy(false);
            m_toolkit.message(saveFailedMessage(status));
            return;
        }
        showTotal();
    }
    m_toolkit.setBusy(false);
}

} // namespace tevran
