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
#include <vector>

namespace tevran {

/// Identifies one entry line held in memory. An id keeps its text for the whole run, even
/// after the entry is removed from its bucket, so a list item can keep showing its word.
using EntryId = std::uint32_t;

/// The dictionary in memory: the thirty letter buckets of HARFLER and the lines no bucket holds.
/// Lines are held as their Windows-1254 bytes (no line end), exactly as read or composed.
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

    /// Empties every bucket and the kept-aside lines.
    void clear();

    /// The whole line of an entry, as bytes.
    QByteArrayView lineBytes(EntryId id) const;
    /// The whole line and a CR LF after it, when the two are held side by side (lines read
    /// with CR LF, lines added later); otherwise empty. Lets a writer copy runs of lines at once.
    QByteArrayView lineBytesWithCrLf(EntryId id) const;
    /// Field 0 of an entry (the text before its first TAB), as bytes.
    QByteArrayView wordBytes(EntryId id) const;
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

    /// The entries of a bucket whose word (field 0) equals word exactly, in bucket order;
    /// none when the word cannot be written in Windows-1254.
    std::vector<EntryId> entriesOfWord(int letter, QStringView word) const;
    /// Removes an entry from its bucket wherever it stands now; false when it is not there.
    bool removeEntry(int letter, EntryId id);

    /// The first non-empty bucket, in HARFLER order, whose first line begins with the text's
    /// first character (compared exactly); 0 when there is none.
    int findBucket(QStringView text) const;

    /// Number of entries in the thirty buckets; kept as a counter, never a walk.
    qsizetype TOPLAM() const;

    /// Entries of a bucket in Turkish alphabetical order of their words; kept in step with
    /// append and removeAt.
    const std::vector<EntryId> &sorted(int letter) const;

    /// Lines that no bucket holds, in file order; a rewrite writes them after the buckets.
    const std::vector<EntryId> &keptAside() const;

    /// Entries whose word begins with prefix (exact comparison), in Turkish alphabetical
    /// order; looks at one bucket only. Empty when the prefix has no letter position.
    void prefixSearch(QStringView prefix, std::vector<EntryId> &out) const;

    /// Entries whose UUCASE'd line contains UUCASE(needle), in Turkish alphabetical order
    /// of their words. An empty needle matches every entry.
    void contentSearch(QStringView needle, std::vector<EntryId> &out) const;

    /// Every entry in HARFLER order, each bucket in bucket order.
    template <typename F> void forEachEntry(F &&f) const
    {
        for (int letter = 1; letter <= BucketCount; ++letter)
            for (EntryId id : bucket(letter))
                f(id);
    }

    /// A copy of one bucket, so that a change can be undone exactly when its save fails.
    struct BucketSnapshot
    {
        int letter = 0;
        std::vector<EntryId> entries;
    };
    BucketSnapshot snapshot(int letter) const;
    void restore(const BucketSnapshot &snapshot);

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
    void placeInSorted(int letter, EntryId id) const;
    bool takeFromSorted(int letter, EntryId id) const;
    void buildSorted(int letter) const;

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

    // Beside each sorted view, position for position, two compact keys per entry, so that a
    // prefix search and the upkeep of the view mostly stay out of the records and the line
    // bytes: the primary weights of characters 2 to 9 packed as the sort builds them, and
    // the first eight bytes of the word (zeros past its end).
    mutable std::array<std::vector<EntryId>, BucketCount> m_sorted;
    mutable std::array<std::vector<std::uint64_t>, BucketCount> m_sortKeys;
    mutable std::array<std::vector<std::uint64_t>, BucketCount> m_sortHeads;
    mutable std::array<bool, BucketCount> m_sortedValid{};

    // Runs of records whose lines are held side by side with only line ends between them,
    // searched as one stretch of memory. Records never change, so the list only grows.
    struct Stretch
    {
        EntryId first;
        EntryId last;
    };
    void extendStretches() const;
    // Puts entries of the buckets in the order of the sorted views, leaving out any other.
    void listInOrder(const std::vector<EntryId> &ids, std::vector<EntryId> &out) const;
    mutable std::vector<Stretch> m_stretches;
    mutable EntryId m_stretched = 0; // records already in a stretch
};

} // namespace tevran
