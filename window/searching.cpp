// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// The prefix search of the search box and the content search of the find box.

#include "tevran.h"
#include "tolerant.h"
#include "wordlistmodel.h"
#include "wordlistview.h"

#include <QLineEdit>
#include <algorithm>

namespace tevran {

void TEVRAN::Text1_Change()
{
    Tolerant run;
    run.step(Failure::Unexpected, [&] { upperCaseInPlace(m_text1); });
}

void TEVRAN::Text1_KeyUp(int /*keyCode*/)
{
    listBySearchBox();
}

void TEVRAN::listBySearchBox()
{
    const QString s = m_text1->text();
    if (s.isEmpty()) {
        showAll();
        return;
    }
    m_toolkit.setBusy(true);
    m_listing = {Listing::Kind::Prefix, s};
    // Only the bucket of the first letter is searched; no letter, nothing listed.
    showListing(m_store.prefixSearch(s));
    m_toolkit.setBusy(false);
    prepareNextKeys(s.size());
}

void TEVRAN::prepareNextKeys(qsizetype typed)
{
    // The continuations with the most words in this dictionary first: they are the likeliest
    // next letters, and each one's list starts where its run does.
    std::vector<std::pair<int, int>> runs = m_store.nextLetterRuns(m_words->entries(), typed);
    std::stable_sort(runs.begin(), runs.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    if (typed == 0) {
        // Every word and each first letter: each word typed starts from one of these screens
        // and each one erased comes back through two of them. All of them stay laid out.
        runs.insert(runs.begin(), {0, int(m_words->count())});
        m_list1->prepareRuns(std::move(runs), WordListView::Keeping::Lasting);
        return;
    }
    m_list1->prepareRuns(std::move(runs));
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
    m_listing = {Listing::Kind::Content, m_text6->text()};
    showListing(m_store.contentSearch(m_listing.text));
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
