// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// The prefix search of the search box and the content search of the find box.

#include "tevran.h"
#include "tolerant.h"
#include "wordlistmodel.h"

#include <QLineEdit>

namespace tevran {

void TEVRAN::Text1_Change()
{
    Tolerant run;
    run.step(Failure::Unexpected, [&] { upperCaseInPlace(m_text1); });
}

void TEVRAN::Text1_KeyUp(int /*keyCode*/)
{
    const QString s = m_text1->text();
    if (s.isEmpty()) {
        showAll();
        return;
    }
    m_toolkit.setBusy(true);
    // Only the bucket of the first letter is searched; no letter, nothing listed.
    std::vector<EntryId> ids = m_store.prefixSearch(s);
    const qsizetype count = static_cast<qsizetype>(ids.size());
    m_words->setEntries(std::move(ids));
    m_toolkit.setBusy(false);
    setWordCount(count);
}

void TEVRAN::Text1_KeyDown(int keyCode)
{
    if (keyCode != KeyDown)
        return;
    Tolerant run;
    run.step(Failure::EmptyList, [&] { return moveToList(); });
}

void TEVRAN::Command5_Click()
{
    m_toolkit.setBusy(true);
    showListing(m_store.contentSearch(m_text6->text()));
    m_toolkit.setBusy(false);
}

void TEVRAN::Text6_KeyDown(int keyCode)
{
    if (keyCode == KeyEnter)
        Command5_Click();
    if (keyCode == KeyDown)
        moveToList();
}

} // namespace tevran
