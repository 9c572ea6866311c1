// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tevran::gendict {

/// A text that a few entries in twenty thousand carry in a detail (Windows-1254, lower case).
inline constexpr char RareNeedle[] = "kehribar";
/// A text that a large share of the entries carry in a detail (Windows-1254, lower case).
inline constexpr char CommonNeedle[] = "olan";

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

/// A deterministic source of dictionary lines: the same seed always gives the same lines.
class Generator
{
public:
    explicit Generator(std::uint64_t seed = 1254);

    /// Appends the next line (Windows-1254 bytes, no line end) to out and returns its kind.
    LineKind appendLine(QByteArray &out);

private:
    std::uint64_t next();
    int pick(const int *weights, int count, int total);
    void appendWord(QByteArray &out, unsigned char first, bool upper);
    void appendSyllables(QByteArray &out, int count, bool upper, bool startWithVowel);
    void appendDetail(QByteArray &out);
    unsigned char firstLetter();

    std::uint64_t m_state;
};

/// One line in this many is an entry added since the file was last rewritten.
inline constexpr int RecentShare = 100;

/// N lines from a generator with the given seed, each ended by CR LF, laid out as the program
/// leaves its file: the lines grouped by first letter in alphabet order, then the lines with no
/// letter, then the last N / RecentShare lines as entries added since, in any order.
QByteArray generate(qsizetype n, std::uint64_t seed = 1254);

/// Writes N generated lines to a file, replacing it only once it is complete. Returns an empty
/// text on success, else the reason.
QString writeFile(qsizetype n, const QString &path, std::uint64_t seed = 1254);

} // namespace tevran::gendict
