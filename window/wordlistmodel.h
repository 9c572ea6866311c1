// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "dictionary.h"

#include <QAbstractListModel>
#include <vector>

namespace tevran {

// The list box's items, always in Turkish alphabetical order of their words. Only entry ids are
// kept (four bytes a row); a word is decoded when a row is drawn or read, so a million rows cost
// a few megabytes and a refill is one model reset.
class WordListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit WordListModel(const Dictionary &dictionary, QObject *parent = nullptr);

    // Replaces every row by ids that are already in Turkish order; one model reset. The
    // larger of the old rows and the last spare is kept as the spare.
    void setEntries(std::vector<EntryId> ids);
    // An empty vector with the room of the largest list shown lately, for the next list of
    // every word: filling room already held is far cheaper than new memory of that size.
    std::vector<EntryId> takeSpare();
    void clear();
    // Puts the entry's word into its sorted place, after any equal words; returns its row.
    int insertSorted(EntryId id);
    // The word shown at a row; empty for a row outside the list.
    QString text(int row) const;
    int count() const;
    // Every row's entry, in the list's order.
    const std::vector<EntryId> &entries() const { return m_ids; }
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
    const Dictionary &m_dictionary;
    std::vector<EntryId> m_ids;
    std::vector<EntryId> m_spare;
};

} // namespace tevran
