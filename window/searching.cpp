// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// The prefix search of the search box and the content search of the find box.

#include "detailsbox.h"
#include "tevran.h"
#include "tolerant.h"
#include "wordlistmodel.h"
#include "wordlistview.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
    // Only the bucket of the first letter is searched; no letter, nothing listed. When it
    // lists nothing, the words typed without their Turkish letters ("GUNES") are looked for.
    showListing(m_store.listByPrefix(s));
    m_toolkit.setBusy(false);
    prepareNextKeys(s.size());
}

void TEVRAN::prepareNextKeys(qsizetype typed)
{
    // The continuations with the most words in this dictionary first: they are the likeliest
    // next letters, and each one's list starts where its run does.
    std::vector<std::pair<int, int>> runs = m_store.nextLetterRuns(
        [this](size_t row) { return m_words->entryId(int(row)); }, size_t(m_words->count()), typed);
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
    Found found = m_store.findByContent(m_listing.text);
    showListing(std::move(found.ids), found.plainLetters);
    m_toolkit.setBusy(false);
}

void TEVRAN::showPlainLettersNote(bool shown)
{
    if (!shown) {
        if (!m_label5->isHidden()) {
            m_label5->hide();
            m_label5->setAccessibleName(QString());
        }
        return;
    }
    if (!m_label5->isHidden())
        return; // already there: told once, not again at each key that keeps it
    const QString note = QStringLiteral("Türkçe harfler yok sayılarak bulundu");
    m_label5->setText(note);
    m_label5->setAccessibleName(note);
    // Between the search box and the details box, beside the text it speaks of and clear of
    // the count and the list, in the small type of END; on two lines where one does not fit.
    m_label5->setFont(m_command2->font());
    m_label5->setWordWrap(true);
    const QRect box = m_text1->geometry();
    const int gap = box.height() / 4;
    const int left = box.right() + 1 + gap;
    m_label5->setGeometry(left, box.top(), m_text2->geometry().left() - gap - left, box.height());
    // A label never takes the focus: the user goes on typing. Its role is that of an alert
    // (accessibility.cpp), which a screen reader reads out as it appears.
    m_label5->show();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(m_label5, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

void TEVRAN::Text6_KeyDown(int keyCode)
{
    if (keyCode == KeyEnter)
        Command5_Click();
    if (keyCode == KeyDown)
        moveToList();
}

} // namespace tevran
