// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Keeping the user's place in the list when the file is read again: the same listing, the same
// chosen row, the same scroll position, and a note that does not ask for anything.

#include "passivenote.h"
#include "tevran.h"
#include "wordlistmodel.h"
#include "wordlistview.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>

namespace tevran {

namespace {

// The row showing exactly the word: the one asked for when it still does, else the first of the
// word's rows. Equal words and the words they begin stand together in the sorted list, so the
// walk stays within them.
int rowOf(const WordListModel &words, const QString &word, int near)
{
    const int n = words.count();
    if (near >= 0 && near < n && words.text(near) == word)
        return near;
    for (int from : {near, 0}) {
        const int start = words.findPrefix(word, std::max(from, 0));
        if (start < 0)
            return -1;
        for (int row = start; row < n; ++row) {
            const QString text = words.text(row);
            if (text == word)
                return row;
            if (!text.startsWith(word))
                break;
        }
    }
    return -1;
}

} // namespace

TEVRAN::ListPlace TEVRAN::listPlace() const
{
    ListPlace place;
    place.horizontal = m_list1->horizontalScrollBar()->value();
    place.vertical = m_list1->verticalScrollBar()->value();
    const QModelIndexList rows = m_list1->selectionModel()->selectedIndexes();
    if (!rows.isEmpty()) {
        place.row = rows.first().row();
        place.word = m_chosenWord;
    }
    return place;
}

void TEVRAN::redoListing(const ListPlace &place)
{
    switch (m_listing.kind) {
    case Listing::Kind::None:
        break; // the list was emptied, and stays so
    case Listing::Kind::All:
        showAll();
        break;
    case Listing::Kind::Prefix:
    case Listing::Kind::Content: {
        const bool prefix = m_listing.kind == Listing::Kind::Prefix;
        m_toolkit.setBusy(true);
        if (prefix) {
            showListing(m_store.listByPrefix(m_listing.text));
        } else {
            Found found = m_store.findByContent(m_listing.text);
            showListing(std::move(found.ids), found.plainLetters);
        }
        m_toolkit.setBusy(false);
        // The next key in the search box goes on from this list, as after typing.
        if (prefix && m_text1->text() == m_listing.text)
            prepareNextKeys(m_listing.text.size());
        break;
    }
    }
    const int row = place.word.isEmpty() ? -1 : rowOf(*m_words, place.word, place.row);
    if (row >= 0) {
        // Chosen again, not clicked: the editor boxes keep what the user typed in them.
        m_keepingPlace = true;
        m_list1->selectionModel()->setCurrentIndex(m_words->index(row),
                                                   QItemSelectionModel::ClearAndSelect);
        m_keepingPlace = false;
        if (!m_list1->hasFocus())
            m_list1->letGoOfCurrent();
    }
    m_list1->horizontalScrollBar()->setValue(place.horizontal);
    m_list1->verticalScrollBar()->setValue(place.vertical);
    if (row >= 0)
        m_list1->scrollTo(m_words->index(row));
}

void TEVRAN::showFollowedNote()
{
    m_note->say(
        QStringLiteral("TEVRAN.TXT başka bir program tarafından değiştirildi; liste yenilendi."));
}

} // namespace tevran
