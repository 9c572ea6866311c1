// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace tevran {

/// Watches a file's bytes as they are read, in pieces of any size, for a line that a
/// dictionary line cannot hold: a line's length and its word's length are held in 32 and 31
/// bits. Trips as soon as the line in hand passes either limit, without waiting for its end.
class LineLengthGuard
{
public:
    static constexpr qint64 LongestLine = 0xFFFFFFFFll;
    static constexpr qint64 LongestWord = 0x7FFFFFFFll;

    /// Takes the next bytes of the file; false once a line is too long (and from then on).
    bool feed(QByteArrayView bytes);
    bool tripped() const { return m_tripped; }
    /// Where the line in hand begins: after a trip, the length of the whole lines before it.
    qint64 lineStart() const { return m_lineStart; }

private:
    bool feedPiece(const char *data, qint64 size);

    qint64 m_fed = 0;
    qint64 m_lineStart = 0;
    qint64 m_wordEnd = -1; // where the first TAB of the line in hand is; -1 before one is seen
    bool m_tripped = false;
};

} // namespace tevran
