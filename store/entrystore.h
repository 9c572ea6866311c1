// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "dictionary.h"
#include "dictionaryfile.h"
#include "dictionaryindex.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace tevran {

/// One entry as the handlers see it: its id and every field of its line.
struct Entry
{
    EntryId id = 0;
    QStringList fields; ///< field 0 is the word; a line read from the file may have any number
};

/// What became of a change: saved; saved but not made durable (the file holds the change, its
/// folder could not be synced); or refused, with memory and file exactly as they were.
struct WriteOutcome
{
    enum class Result
    {
        Saved,
        SavedNotDurable,
        Refused,
    };
    Result result = Result::Saved;
    StoreStatus status; ///< why it was refused, or why it is not durable
    EntryId entry = 0;  ///< the entry an addition made

    /// True when memory and file now hold the change.
    bool changed() const { return result != Result::Refused; }
};

/// The dictionary as the window uses it: the entries in their buckets, the sorted views and
/// searches, and the file they are read from and written to. Each writing call makes its
/// change in memory, writes the file, and on failure puts memory back exactly. A load that could
/// not read the whole file refuses every rewrite, which would drop the lines it never read,
/// until a later load reads the file whole.
class EntryStore
{
public:
    explicit EntryStore(QString path = QStringLiteral("TEVRAN.TXT"));

    /// The file's path as given, and as an absolute path.
    QString path() const;
    QString absolutePath() const;

    struct LoadReport
    {
        StoreStatus status;      ///< not ok when the file could not be made or read whole
        qsizetype linesRead = 0; ///< non-empty lines read
        bool missing = false;    ///< the file could be neither found nor made: nothing was read
    };
    /// Empties memory, makes sure the file exists and reads it whole.
    LoadReport load();
    /// False after a load that could not read the whole file.
    bool readWhole() const { return m_readWhole; }

    /// The held lines, for drawing and comparing words without decoding them.
    const Dictionary &dictionary() const { return m_dictionary; }
    /// Number of entries in the buckets.
    qsizetype TOPLAM() const { return m_dictionary.TOPLAM(); }

    /// Every entry, in the list's order.
    std::vector<EntryId> allWords();
    /// Entries whose word begins with prefix, in the list's order; one bucket is searched.
    std::vector<EntryId> prefixSearch(QStringView prefix);
    /// Entries whose UUCASE'd line holds UUCASE(needle), in the list's order.
    std::vector<EntryId> contentSearch(QStringView needle);

    /// True when a non-empty bucket's entries begin with the text's first character.
    bool hasBucket(QStringView text) const;
    /// The entries whose word is exactly word, in bucket order, taken from the bucket that
    /// bucketText's first character finds; none when it finds no bucket.
    std::vector<Entry> entriesOf(QStringView bucketText, QStringView word) const;
    /// The same, with the bucket found by the word itself.
    std::vector<Entry> entriesOf(QStringView word) const { return entriesOf(word, word); }
    /// One entry with its fields.
    Entry entry(EntryId id) const;

    /// Appends the entry word TAB detail1 TAB detail2 to the file, then files it. Refused when
    /// the word has no letter, a field cannot be written, or the append fails.
    WriteOutcome add(QStringView word, QStringView detail1, QStringView detail2);
    /// Takes an entry out of its bucket, puts the entry word TAB detail1 TAB detail2 at the end
    /// of the word's bucket, and rewrites the file.
    WriteOutcome replace(EntryId old, QStringView word, QStringView detail1, QStringView detail2);
    /// Takes the entries out of their buckets, in this order, and rewrites the file (also when
    /// there are none).
    WriteOutcome remove(const std::vector<EntryId> &ids);

private:
    /// The letter of the bucket an entry's line belongs to; 0 for a line kept aside.
    int letterOf(EntryId id) const;
    /// Rewrites the file; a change it reports as not saved is put back by the caller.
    WriteOutcome rewrite();
    struct Removal
    {
        int letter;
        qsizetype position;
        EntryId id;
    };
    void takeOut(const Removal &removal);
    void putBack(const Removal &removal);

    Dictionary m_dictionary;
    DictionaryIndex m_index{m_dictionary};
    DictionaryFile m_file;
    bool m_readWhole = false;
};

} // namespace tevran
