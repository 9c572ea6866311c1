// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tevran {

/// Identifies one entry line held in memory. An id keeps its text until the dictionary is
/// cleared, even after the entry is removed from its bucket, so a list item can keep showing its
/// word and an undone change can put the very same entry back.
using EntryId = std::uint32_t;

/// The dictionary in memory: the thirty letter buckets of HARFLER and the lines no bucket holds.
/// Lines are held as their Windows-1254 bytes (no line end), exactly as read or composed. The
/// sorted views and the searches over the buckets live in DictionaryIndex.
class Dictionary
{
public:
    static constexpr int BucketCount = 30;

    /// Thirty empty buckets in ALFABE order.
    Dictionary();

    /// Files one line: appends it to the bucket of its first byte's letter and returns that
    /// letter position; a non-empty line with no letter position is kept aside and 0 returned.
    int fileLine(QByteArrayView line);

    /// Files every non-empty line of a file's bytes (lines end at CR LF, a lone CR or a lone
    /// LF), keeping the bytes themselves as the lines' storage. Returns the number of lines filed.
    qsizetype fileBytes(QByteArray bytes);

    /// Empties every bucket and the kept-aside lines, and lets go of every line held: the ids
    /// given out before are no longer valid.
    void clear();

    /// The whole line of an entry, as bytes.
    QByteArrayView lineBytes(EntryId id) const
    {
        const Record &r = m_records[id];
        return QByteArrayView(r.data, qsizetype(r.length));
    }
    /// The whole line and a CR LF after it, when the two are held side by side (lines read
    /// with CR LF, lines added later); otherwise empty. Lets a writer copy runs of lines at once.
    QByteArrayView lineBytesWithCrLf(EntryId id) const;
    /// Field 0 of an entry (the text before its first TAB), as bytes.
    QByteArrayView wordBytes(EntryId id) const
    {
        const Record &r = m_records[id];
        return QByteArrayView(r.data, qsizetype(r.wordLength));
    }
    /// The whole line of an entry, decoded.
    QString line(EntryId id) const;
    /// Field 0 of an entry, decoded.
    QString word(EntryId id) const;

    /// Entries of the bucket of a letter position (1..30), in bucket order.
    const std::vector<EntryId> &bucket(int letter) const;
    /// Number of entries in a bucket.
    qsizetype bucketSize(int letter) const;
    /// The entry at position p (1..size) of a bucket.
    EntryId entryAt(int letter, qsizetype p) const;
    /// Removes the entry at position p (1..size); later entries move one position down.
    void removeAt(int letter, qsizetype p);
    /// Appends a line (which must begin with the bucket's letter) to the end of a bucket.
    EntryId append(int letter, QByteArrayView line);

    /// Puts an entry held before back into a bucket at position p (1..size + 1); later entries
    /// move one position up. Undoes removeAt exactly.
    void insertAt(int letter, qsizetype p, EntryId id);
    /// The position (1..size) of an entry in a bucket; 0 when it is not there.
    qsizetype positionOf(int letter, EntryId id) const;

    /// The first non-empty bucket, in HARFLER order, whose first line begins with the text's
    /// first character (compared exactly); 0 when there is none.
    int findBucket(QStringView text) const;

    /// Number of entries in the thirty buckets; kept as a counter, never a walk.
    qsizetype TOPLAM() const;

    /// Lines that no bucket holds, in file order; a rewrite writes them after the buckets.
    const std::vector<EntryId> &keptAside() const;

    /// Calls f(position, id) for every id of a walk, in order, asking for each entry's record
    /// and then, once that is there, its bytes a few entries ahead: the lines of a file not in
    /// bucket order lie all over memory, and a walk that waits for each in turn mostly waits.
    template <typename F> void walkAhead(const std::vector<EntryId> &ids, F &&f) const
    {
        walkAhead(ids.data(), ids.size(), std::forward<F>(f));
    }
    /// The same over count ids from ids on.
    template <typename F> void walkAhead(const EntryId *ids, size_t count, F &&f) const
    {
        constexpr size_t Ahead = 8;
        for (size_t k = 0; k < count; ++k) {
            if (k + 2 * Ahead < count)
                __builtin_prefetch(m_records.data() + ids[k + 2 * Ahead]);
            if (k + Ahead < count)
                __builtin_prefetch(m_records[ids[k + Ahead]].data);
            f(k, ids[k]);
        }
    }

    /// Number of entries held in memory so far, in or out of a bucket; ids run below it.
    EntryId recordCount() const { return EntryId(m_records.size()); }

    /// Counts every change made to a bucket, so that a view of it can tell it is behind.
    std::uint64_t changeCount(int letter) const { return m_changes[size_t(letter - 1)]; }

    /// Every entry in HARFLER order, each bucket in bucket order.
    template <typename F> void forEachEntry(F &&f) const
    {
        for (int letter = 1; letter <= BucketCount; ++letter)
            walkAhead(bucket(letter), [&f](size_t, EntryId id) { f(id); });
    }

private:
    struct Record
    {
        const char *data;
        std::uint32_t length;
        std::uint32_t wordLength : 31;
        std::uint32_t followedByCrLf : 1; // CR LF comes right after the bytes where they are held
    };

    EntryId addRecord(const char *data, qsizetype length, bool followedByCrLf);
    const char *storeBytes(QByteArrayView bytes);
    // Line bytes live in blocks that never move: the file's bytes as read, then blocks for
    // lines filed or appended later. Records are never dropped, so an id stays valid.
    std::vector<QByteArray> m_fileBuffers;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char *m_current = nullptr;
    qsizetype m_blockUsed = 0;
    std::vector<Record> m_records;

    std::array<std::vector<EntryId>, BucketCount> m_buckets;
    std::vector<EntryId> m_keptAside;
    qsizetype m_total = 0;

    std::array<std::uint64_t, BucketCount> m_changes{};
};

} // namespace tevran
