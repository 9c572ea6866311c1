// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "wordlistmodel.h"

#include "foldsearch.h"
#include "turkishorder.h"

#include <algorithm>
#include <array>

namespace tevran {

WordListModel::WordListModel(const Dictionary &dictionary, QObject *parent)
    : QAbstractListModel(parent), m_dictionary(dictionary)
{}

void WordListModel::setEntries(std::vector<EntryId> ids)
{
    beginResetModel();
    std::swap(m_ids, ids);
    endResetModel();
    if (ids.capacity() > m_spare.capacity())
        m_spare = std::move(ids);
}

std::vector<EntryId> WordListModel::takeSpare()
{
    std::vector<EntryId> spare = std::move(m_spare);
    m_spare = {};
    spare.clear();
    return spare;
}

void WordListModel::clear()
{
    if (m_ids.empty())
        return;
    beginResetModel();
    m_ids.clear();
    endResetModel();
}

int WordListModel::insertSorted(EntryId id)
{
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

QString WordListModel::text(int row) const
{
    if (row < 0 || row >= count())
        return QString();
    return m_dictionary.word(m_ids[std::size_t(row)]);
}

int WordListModel::count() const
{
    return int(m_ids.size());
}

EntryId WordListModel::entryId(int row) const
{
    Q_ASSERT(row >= 0 && row < count());
    return m_ids[std::size_t(row)];
}

int WordListModel::findPrefix(QStringView prefix, int from) const
{
    QByteArray wanted;
    if (m_ids.empty() || prefix.isEmpty() || !foldText(prefix, wanted))
        return -1;
    const std::array<unsigned char, 256> &upper = foldedBytes();

    const auto matches = [&](EntryId id) {
        const QByteArrayView word = m_dictionary.wordBytes(id);
        if (word.size() < wanted.size())
            return false;
        for (qsizetype i = 0; i < wanted.size(); ++i) {
            if (upper[(unsigned char)word[i]] != (unsigned char)wanted[i])
                return false;
        }
        return true;
    };
    const int n = count();
    from = std::clamp(from, 0, n - 1);
    for (int k = 0; k < n; ++k) {
        const int row = (from + k) % n;
        if (matches(m_ids[std::size_t(row)]))
            return row;
    }
    return -1;
}

int WordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant WordListModel::data(const QModelIndex &index, int role) const
{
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
