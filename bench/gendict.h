// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>

namespace tevran::gendict {

/// A text that a few entries in twenty thousand carry in a detail (Windows-1254, lower case).
inline constexpr char RareNeedle[] = "kehribar";
/// A text that a large share of the entries carry in a detail (Windows-1254, lower case).
inline constexpr char CommonNeedle[] = "olan";

/// A word with TenThousandEntries entries in a large file, for the details box (ASCII only, so
/// that a test types it on any keymap).
inline constexpr char TenThousandWord[] = "KALABALIK";
inline constexpr int TenThousandEntries = 10000;
/// A word with ThousandEntries entries in a large file.
inline constexpr char ThousandWord[] = "BOLLUK";
inline constexpr int ThousandEntries = 1000;

/// How many entries a file of n lines gives the word that has full entries in a large file:
/// full, or fewer in a small file so that the named words never take more than one line in a
/// hundred.
qsizetype namedEntries(qsizetype n, int full);

/// The kinds of line a generated file holds; all but Entry are the odd lines a reader must
/// tolerate.
enum class LineKind
{
    Entry,      ///< WORD TAB detail TAB detail (the second detail may be empty)
    NoTab,      ///< a word alone
    FourFields, ///< a word and three details
    LowerFirst, ///< an entry whose word begins with a lower-case letter
    GhFirst,    ///< an entry whose word begins with Ğ
    XFirst,     ///< an entry whose word begins with X
};

/// The order of the lines in a generated file.
enum class Layout
{
    /// As the program leaves its file: the lines grouped by first letter in alphabet order,
    /// then the lines with no letter, then the last N / RecentShare lines as entries added
    /// since, in any order.
    Buckets,
    /// Every line anywhere: a file made by another tool, merged or edited by hand.
    Shuffled,
};

/// How long the details of a generated line are.
enum class Details
{
    /// A few words to a sentence in each, the second detail given in most lines.
    Long,
    /// As a person's own word list has them: one to four short words, the second detail
    /// mostly empty.
    Short,
};

/// A deterministic source of dictionary words and lines: the same seed always gives the same
/// ones.
class Generator
{
public:
    explicit Generator(std::uint64_t seed = 1254, Details details = Details::Long);

    /// Appends a head word (Windows-1254 upper case, 2 to 35 letters, most of them 6 to 14).
    void appendWord(QByteArray &out);
    /// How many entries the next word gets: mostly one, now and then two to five.
    int entriesOfWord();
    /// Appends one line for word (no line end); the line may be odd, which can change the
    /// word's first letter unless keepWord. Returns the kind of line.
    LineKind appendLine(QByteArray &out, QByteArrayView word, bool keepWord = false);
    /// A word of its own and one line for it, for tests that want lines alone.
    LineKind appendLine(QByteArray &out);

    std::uint64_t next();

private:
    int pick(const int *weights, int count, int total);
    void appendSyllables(QByteArray &out, int letters, bool upper, bool heavy, bool onset);
    void appendDetail(QByteArray &out);
    void appendShortDetail(QByteArray &out, bool second);
    void appendWords(QByteArray &out, int words, int vocabularyPercent, int shortest,
                     const int *lengthWeights, int lengthCount);
    unsigned char firstLetter();

    std::uint64_t m_state;
    Details m_details;
};

/// One line in this many is an entry added since the file was last rewritten.
inline constexpr int RecentShare = 100;

/// N lines from a generator with the given seed, each ended by CR LF, in the given layout. The
/// head words are distinct but for the entries a word is given on purpose (Generator's
/// entriesOfWord and the two named words).
QByteArray generate(qsizetype n, std::uint64_t seed = 1254, Layout layout = Layout::Buckets);

/// The same, with the head words taken from a list of real words (Windows-1254 upper case) in
/// the list's order, from its start again once every word is used, so that a file larger than
/// the list repeats its words; each word gets entriesOfWord() entries as above, and the two
/// named words their own. Empty words and the named words themselves in the list are skipped.
/// An empty list gives generate()'s own words. The details are as long as `details` says.
QByteArray generate(qsizetype n, std::uint64_t seed, Layout layout, const QList<QByteArray> &words,
                    Details details = Details::Long);

/// Writes N generated lines to a file, replacing it only once it is complete. Returns an empty
/// text on success, else the reason.
QString writeFile(qsizetype n, const QString &path, std::uint64_t seed = 1254,
                  Layout layout = Layout::Buckets, const QList<QByteArray> &words = {},
                  Details details = Details::Long);

/// The words of a list file: one word a line (LF or CR LF), Windows-1254, blank lines left out.
/// Empty with the reason in *error when the file cannot be read.
QList<QByteArray> readWordList(const QString &path, QString *error);

} // namespace tevran::gendict
