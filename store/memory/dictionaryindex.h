// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "dictionary.h"
#include "foldsearch.h"

#include <QStringView>
#include <array>
#include <cstdint>
#include <vector>

namespace tevran {

/// The sorted views of a dictionary's buckets and the two searches over them. A view is built
/// when it is first needed and then kept in step by entryAdded and entryRemoved; a bucket that
/// changed without them is sorted again when next asked for.
class DictionaryIndex
{
public:
    explicit DictionaryIndex(const Dictionary &dictionary);

    /// Entries of a bucket in Turkish alphabetical order of their words, equal words in bucket
    /// order.
    const std::vector<EntryId> &sorted(int letter);

    /// Every entry of the thirty buckets, in the list's order.
    std::vector<EntryId> all();

    /// Entries whose word begins with prefix (exact comparison), in Turkish alphabetical
    /// order; looks at one bucket only. Empty when the prefix has no letter position.
    void prefixSearch(QStringView prefix, std::vector<EntryId> &out);

    /// Entries whose word, its Turkish letters made plain (plainLetterBytes), begins with the
    /// prefix made plain the same way, in Turkish alphabetical order: "GUNES" finds GÜNEŞ and
    /// GUNEŞ, "ISIK" finds IŞIK and İŞİK. Looks at the buckets of the letters whose plain form
    /// is the prefix's first, two at most.
    void plainPrefixSearch(QStringView prefix, std::vector<EntryId> &out);

    /// Entries of a bucket whose word is exactly word (bytes), in the bucket's order.
    void entriesOfWord(int letter, QByteArrayView word, std::vector<EntryId> &out);

    /// Entries whose UUCASE'd line contains UUCASE(needle), in Turkish alphabetical order
    /// of their words. An empty needle matches every entry. With Letters::Plain both have their
    /// Turkish letters made plain after UUCASE: "COCUK" finds a line holding "çocuk".
    void contentSearch(QStringView needle, std::vector<EntryId> &out,
                       Letters letters = Letters::Exact);

    /// Sorts now every view that is not sorted yet or is behind its bucket, several side by
    /// side when there are many entries.
    void sortAll() { buildStale(); }

    /// Forgets every view; called after the dictionary was cleared.
    void clear();

    /// The memory the sorted views take, in bytes (room set aside included).
    qint64 footprint() const;

    /// Tells the index that an entry was put into a bucket (appended or inserted).
    void entryAdded(int letter, EntryId id);
    /// Tells the index that an entry was taken out of a bucket.
    void entryRemoved(int letter, EntryId id);

private:
    struct View
    {
        // The ids alone: a run of words is found by halving the view and reading the words,
        // so that the view costs four bytes an entry.
        std::vector<EntryId> ids;
        bool built = false;
        std::uint64_t seenChanges = 0; // the bucket's change count the view matches
    };

    View &view(int letter);
    // A stretch of a view whose words share their first weights, sorted on its own.
    struct Run
    {
        std::uint32_t first;
        std::uint32_t count;
    };
    // Sorts one bucket's view; touches that view alone, so several may run side by side.
    void build(int letter);
    // The two halves of build: the bucket's ids dealt into its view by their first weights,
    // giving the runs left to sort; then some of those runs sorted, and the view marked built
    // once all are. Runs of one view sort side by side.
    std::vector<Run> deal(int letter);
    void sortRuns(int letter, const Run *first, const Run *last);
    void markBuilt(int letter);
    // Builds every view that is not built or behind its bucket, on a few threads at once; the
    // call returns when all are done.
    void buildStale();
    void place(View &v, EntryId id);
    // The part of plainPrefixSearch in one bucket: plain is the prefix made plain, bytes.
    void plainPrefixInBucket(int letter, QByteArrayView plain, std::vector<EntryId> &out);
    bool take(View &v, EntryId id);
    // Puts entries of the buckets in the order of the sorted views, leaving out any other;
    // ids are in ascending order, and crowded holds those of them that share their cell of
    // CellBytes held bytes with the start of another line.
    static constexpr EntryId CellBytes = 16;
    void listInOrder(const std::vector<EntryId> &ids, const std::vector<EntryId> &crowded,
                     std::vector<EntryId> &out);

    const Dictionary &m_dictionary;
    std::array<View, Dictionary::BucketCount> m_views;
};

} // namespace tevran
