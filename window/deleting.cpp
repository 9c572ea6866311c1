// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Deleting the entries of the word in the word box (Delete in the list).

#include "saving.h"
#include "tevran.h"
#include "wordlistmodel.h"

#include <QLineEdit>
#include <vector>

namespace tevran {

namespace {

// Every field of the entry, then the warning.
QString deleteQuestion(const QString &line)
{
    const QStringList fields = line.split(u'\t');
    QString text = fields.first() + QStringLiteral("=\r");
    for (qsizetype k = 1; k < fields.size(); ++k)
        text += fields.at(k) + u'\r';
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
    const int letter = m_dictionary.findBucket(w);
    if (letter == 0)
        return;

    // The entries to offer are chosen before anything is removed, so that two equal entries
    // side by side are both offered.
    const std::vector<EntryId> matches = m_dictionary.entriesOfWord(letter, w);

    const Dictionary::BucketSnapshot before = m_dictionary.snapshot(letter);
    int removed = 0;
    for (EntryId id : matches) {
        if (!m_toolkit.confirm(deleteQuestion(m_dictionary.line(id)))) {
            if (removed == 0)
                return; // nothing removed: everything stays as it was, the list included
            break;      // what was removed is saved, as at the end of the walk
        }
        // Only this walk changes the bucket, so the entry is still there.
        if (m_dictionary.removeEntry(letter, id))
            ++removed;
    }

    if (const StoreStatus status = rewriteDictionary(m_file, m_dictionary, m_loadIncomplete);
        !status.ok()) {
        m_dictionary.restore(before);
        showTotal();
        m_toolkit.message(saveFailedMessage(status));
        return;
    }
    m_words->clear();
    showTotal();
}

} // namespace tevran
