// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "dictionary.h"
#include "entrystore.h"

#include <QAbstractListModel>
#include <vector>

namespace tevran {

// The list box's items, always in Turkish alphabetical order of their words. The list of every
// word and a prefix's words are runs of the store's sorted views, read where they are: the
// model keeps only where each run starts and ends, so a million rows cost nothing of their own
// and a refill is one model reset. Any other list keeps its entry ids (four bytes a row). A word
// is decoded when a row is drawn or read.
class WordListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // A model of lists of ids only.
    explicit WordListModel(const Dictionary &dictionary, QObject *parent = nullptr);
    // A model that also shows the store's sorted views.
    explicit WordListModel(EntryStore &store, QObject *parent = nullptr);

    // Replaces every row by ids that are already in Turkish order; one model reset.
    void setEntries(std::vector<EntryId> ids);
    // Replaces every row by what a listing shows; one model reset.
    void setListing(SortedListing listing);
    void clear();
    // Puts the entry's word into its sorted place, after any equal words; returns its row. On
    // a listing of the sorted views, the entry must already be in its view.
    int insertSorted(EntryId id);
    // The word shown at a row; empty for a row outside the list.
    QString text(int row) const;
    int count() const;
    // The entry shown at a row (the row must be inside the list).
    EntryId entryId(int row) const;
    // The first row at or after `from`, going round past the end, whose word begins with
    // prefix when both are upper-cased the Turkish way; -1 when there is none. Works on the
    // stored bytes, so a search through a million rows decodes nothing.
    int findPrefix(QStringView prefix, int from) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // The run holding a row, and the row's place in it.
    std::pair<size_t, qsizetype> runOf(int row) const;
    // The entry at a row; false when the view no longer holds it (it shrank, and the listing
    // has not been done again yet).
    bool idAt(int row, EntryId &id) const;
    // The first row in [from, to) whose entry matches; -1 when none does.
    template <typename Match> int firstMatch(int from, int to, const Match &matches) const;
    // Makes the rows a list of their ids, for an insertion the runs cannot take.
    // The entry just put at position at of letter's view is not one of them.
    void holdIds(int letter, qsizetype at);
    void recount();

    const Dictionary &m_dictionary;
    EntryStore *m_store = nullptr;
    bool m_viewed = false;
    std::vector<SortedRun> m_runs;
    std::vector<qsizetype> m_ends; // each run's last row + 1
    std::vector<EntryId> m_ids;
};

} // namespace tevran
