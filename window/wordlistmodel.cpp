// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "wordlistmodel.h"

#include "foldsearch.h"
#include "turkishorder.h"

#include <algorithm>
#include <array>

namespace tevran {

// Serves a sorted word list to Qt's views from one of two forms: runs that point into the store's
// sorted views, or a vector of entry ids. m_viewed says which form holds, and the reading methods
// branch on it through count, idAt and firstMatch. Filling the list picks the form, and an
// insertion that no run can take turns runs into ids. Whatever changes m_runs must bring m_ends
// into step before a row is looked up again, since both row counts and lookups rest on it.
WordListModel::WordListModel(const Dictionary &dictionary, QObject *parent)
    : QAbstractListModel(parent), m_dictionary(dictionary)
{}

// The store and its dictionary are pointed to, not owned, so both must outlive the model. With the
// other constructor m_store stays null, and the model then holds ids only.
WordListModel::WordListModel(EntryStore &store, QObject *parent)
    : QAbstractListModel(parent), m_dictionary(store.dictionary()), m_store(&store)
{}

void WordListModel::setEntries(std::vector<EntryId> ids)
{
    beginResetModel();
    m_viewed = false;
    m_runs.clear();
    m_ends.clear();
    // The old ids leave in the parameter and are freed on return, after the views have been reset.
    std::swap(m_ids, ids);
    endResetModel();
}

void WordListModel::setListing(SortedListing listing)
{
    // Runs can only be read through a store; without one the listing's ids are shown instead.
    if (!listing.viewed || !m_store) {
        setEntries(std::move(listing.ids));
        return;
    }
    beginResetModel();
    m_viewed = true;
    m_ids = {};
    m_runs = std::move(listing.runs);
    recount();
    endResetModel();
}

void WordListModel::clear()
{
    if (count() == 0)
        return;
    beginResetModel();
    m_viewed = false;
    m_runs.clear();
    m_ends.clear();
    m_ids.clear();
    endResetModel();
}

void WordListModel::recount()
{
    // Running totals: runs of 3, 0 and 4 rows give ends 3, 3 and 7, so the last end is the row
    // count.
    m_ends.resize(m_runs.size());
    qsizetype end = 0;
    for (size_t r = 0; r < m_runs.size(); ++r)
        m_ends[r] = end += m_runs[r].count;
}

int WordListModel::insertSorted(EntryId id)
{
    if (m_viewed) {
        // The entry is already in the view, but the runs still have their counts from before it
        // came.
        const auto [letter, at] = m_store->sortedPlace(id);
        for (size_t r = 0; r < m_runs.size(); ++r) {
            SortedRun &run = m_runs[r];
            if (run.letter != letter || at < run.first || at > run.first + run.count)
                continue;
            // The view has it inside the run, or at either end of it: the run grows by it.
            const int row = int(m_ends[r] - run.count + (at - run.first));
            // The count grows only after this call, so the view is told of the row while the model
            // still has its old size.
            beginInsertRows(QModelIndex(), row, row);
            ++run.count;
            recount();
            endInsertRows();
            return row;
        }
        // Outside every run (a prefix's words and a word that does not begin with it): the rows
        // become a list of their own, and the word goes into it as into any other.
        holdIds(letter, at);
    }
    const QByteArrayView word = m_dictionary.wordBytes(id);
    // upper_bound, so that a new word goes after the words equal to it.
    const auto place =
        std::upper_bound(m_ids.begin(), m_ids.end(), word, [this](QByteArrayView w, EntryId other) {
            return turkishCompare(w, m_dictionary.wordBytes(other)) < 0;
        });
    const int row = int(place - m_ids.begin());
    // The room first: running out of memory between telling the view of a new row and the row
    // would leave the view waiting for a row that never comes.
    if (m_ids.size() == m_ids.capacity())
        m_ids.reserve(std::max<std::size_t>(16, 2 * m_ids.size()));
    beginInsertRows(QModelIndex(), row, row);
    m_ids.insert(m_ids.begin() + row, id);
    endInsertRows();
    return row;
}

void WordListModel::holdIds(int letter, qsizetype at)
{
    std::vector<EntryId> ids;
    // One more than the rows, for the id insertSorted adds next. count() still reads the runs
    // here, so they are cleared last.
    ids.reserve(size_t(count()) + 1);
    for (const SortedRun &run : m_runs) {
        const std::vector<EntryId> &view = m_store->sortedView(run.letter);
        // The entry just put into the view before the run moved the run on by one.
        const qsizetype first = run.first + (run.letter == letter && at < run.first);
        const qsizetype last = std::min(first + run.count, qsizetype(view.size()));
        if (first < last)
            ids.insert(ids.end(), view.begin() + first, view.begin() + last);
    }
    // The same rows, only held otherwise: no signal.
    m_ids = std::move(ids);
    m_viewed = false;
    m_runs.clear();
    m_ends.clear();
}

std::pair<size_t, qsizetype> WordListModel::runOf(int row) const
{
    // The first end greater than the row, which passes over empty runs: with ends 3, 3 and 7, row
    // 3 is in the third run at offset 0.
    const size_t r =
        size_t(std::upper_bound(m_ends.begin(), m_ends.end(), qsizetype(row)) - m_ends.begin());
    return {r, row - (m_ends[r] - m_runs[r].count)};
}

bool WordListModel::idAt(int row, EntryId &id) const
{
    if (row < 0 || row >= count())
        return false;
    if (!m_viewed) {
        id = m_ids[std::size_t(row)];
        return true;
    }
    const auto [r, offset] = runOf(row);
    const std::vector<EntryId> &view = m_store->sortedView(m_runs[r].letter);
    const size_t k = size_t(m_runs[r].first + offset);
    if (k >= view.size())
        return false;
    id = view[k];
    return true;
}

QString WordListModel::text(int row) const
{
    EntryId id = 0;
    return idAt(row, id) ? m_dictionary.word(id) : QString();
}

int WordListModel::count() const
{
    return int(m_viewed ? (m_ends.empty() ? 0 : m_ends.back()) : qsizetype(m_ids.size()));
}

EntryId WordListModel::entryId(int row) const
{
    Q_ASSERT(row >= 0 && row < count());
    EntryId id = 0;
    // If the view has shrunk past this row, id stays 0.
    idAt(row, id);
    return id;
}

template <typename Match>
int WordListModel::firstMatch(int from, int to, const Match &matches) const
{
    if (!m_viewed) {
        for (int row = from; row < to; ++row)
            if (matches(m_ids[std::size_t(row)]))
                return row;
        return -1;
    }
    for (size_t r = 0; r < m_runs.size(); ++r) {
        const qsizetype start = m_ends[r] - m_runs[r].count;
        const qsizetype low = std::max<qsizetype>(from, start);
        const qsizetype high = std::min<qsizetype>(to, m_ends[r]);
        if (low >= high)
            continue;
        const std::vector<EntryId> &view = m_store->sortedView(m_runs[r].letter);
        // Stops where the view ends, should it have shrunk: a run starting at row 10 and view
        // position 20, in a view of 23, is searched through row 12.
        const qsizetype last = std::min(high, start - m_runs[r].first + qsizetype(view.size()));
        for (qsizetype row = low; row < last; ++row)
            if (matches(view[size_t(m_runs[r].first + row - start)]))
                return int(row);
    }
    return -1;
}

int WordListModel::findPrefix(QStringView prefix, int from) const
{
    QByteArray wanted;
    const int n = count();
    if (n == 0 || prefix.isEmpty() || !foldText(prefix, wanted))
        return -1;
    const std::array<unsigned char, 256> &upper = foldedBytes();

    const auto matches = [&](EntryId id) {
        const QByteArrayView word = m_dictionary.wordBytes(id);
        if (word.size() < wanted.size())
            return false;
        for (qsizetype i = 0; i < wanted.size(); ++i) {
            // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
            if (upper[(unsigned char)word[i]] != (unsigned char)wanted[i])
                return false;
        }
        return true;
    };
    // The early return for an empty list keeps n - 1 from falling below 0 here. With 10 rows and
    // from 7, rows 7 to 9 are searched, then 0 to 6.
    from = std::clamp(from, 0, n - 1);
    const int row = firstMatch(from, n, matches);
    return row >= 0 ? row : firstMatch(0, from, matches);
}

int WordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant WordListModel::data(const QModelIndex &index, int role) const
{
    // Also turns away indexes of another model or past the last row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    if (role == Qt::DisplayRole)
        return text(index.row());
    return QVariant();
}

Qt::ItemFlags WordListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

} // namespace tevran
