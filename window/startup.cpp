// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Start-up, the "Tümünü göster" listing, and ending the program.

#include "tevran.h"
#include "tolerant.h"
#include "wordlistmodel.h"

#include <QLineEdit>

namespace tevran {

void TEVRAN::Form_Load()
{
    Tolerant run;
    run.step(Failure::Unexpected, [&] { m_toolkit.setBusy(true); });
    run.step(Failure::Unexpected, [&] { m_dictionary.clear(); });
    run.step(Failure::FileNotFound, [&] { return m_file.ensureExists().ok(); });
    // A failure before reading (no buckets, no file) means nothing is read at all.
    if (!run.failed()) {
        run.step(Failure::FileRead, [&] { return m_file.readAll(m_dictionary).status.ok(); });
    }
    // Whatever stopped start-up, the dictionary in memory is not the whole file: a rewrite
    // from it would drop the rest, so the editing handlers refuse to rewrite.
    m_loadIncomplete = run.failed();
    run.step(Failure::Unexpected, [&] { showTotal(); });
    run.step(Failure::Unexpected, [&] { m_toolkit.setBusy(false); });
    if (run.failed())
        m_toolkit.message(QStringLiteral("TEVRAN.TXT dosyası bulunamadı!"));
    showAll();
}

void TEVRAN::Form_KeyDown(int keyCode)
{
    if (keyCode == KeyF3) {
        m_text1->setFocus();
        m_text1->setSelection(0, 999);
    } else if (keyCode == KeyF4) {
        m_text6->setFocus();
        m_text6->setSelection(0, 999);
    }
}

void TEVRAN::Command6_Click()
{
    showAll();
}

void TEVRAN::showAll()
{
    m_toolkit.setBusy(true);
    // The buckets' sorted listings follow one another in the list's order: every word of a
    // bucket begins with its letter, and the letters come in alphabetical order.
    std::vector<EntryId> ids;
    ids.reserve(static_cast<size_t>(m_dictionary.TOPLAM()));
    for (int letter = 1; letter <= Dictionary::BucketCount; ++letter) {
        const std::vector<EntryId> &sorted = m_dictionary.sorted(letter);
        ids.insert(ids.end(), sorted.begin(), sorted.end());
    }
    showListing(std::move(ids));
    m_toolkit.setBusy(false);
}

void TEVRAN::Command2_Click()
{
    // Every change was written when it was made: nothing to ask, nothing to save.
    close();
    m_toolkit.endProgram();
}

void TEVRAN::Label3_Click()
{
    setWindowTitle(QStringLiteral("True"));
}

} // namespace tevran
