// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QByteArray>
#include <QStringView>
#include <array>

namespace tevran {

/// UUCASE of every Windows-1254 byte, as a byte; a byte whose capital the code page cannot hold
/// (µ, ƒ) stays as it is.
const std::array<unsigned char, 256> &foldedBytes();

/// Every Windows-1254 byte with its Turkish letter made plain: Ç Ğ İ Ö Ş Ü to C G I O S U and
/// ç ğ ı ö ş ü to c g i o s u; every other byte, Â Î Û among them, stays as it is.
const std::array<unsigned char, 256> &plainLetterBytes();

/// True when the text holds a letter that a Turkish letter is made plain to, or a Turkish
/// letter itself: only then can a search that ignores Turkish letters find more.
bool holdsPlainableLetter(QStringView text);

/// How a search compares letters: by UUCASE alone, or with the Turkish letters made plain too.
enum class Letters
{
    Exact,
    Plain,
};

/// A text's Windows-1254 bytes folded by UUCASE byte by byte, the form in which a held word is
/// compared without being decoded; false when the text cannot be written in Windows-1254.
bool foldText(QStringView text, QByteArray &out);

/// A find text made ready for the content search: UUCASE(needle) as bytes of a line that is
/// folded by UUCASE byte by byte, so lines are searched in place without being converted.
class FoldedNeedle
{
public:
    explicit FoldedNeedle(QStringView needle, Letters letters = Letters::Exact);

    /// False when no line can hold the needle (a character no folded line has, a line end).
    bool canMatch() const { return m_canMatch; }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    qsizetype size() const { return m_bytes.size(); }

    /// The first place in [from, end) where the bytes, folded, equal the needle; nullptr when
    /// there is none. The needle must not be empty.
    const unsigned char *find(const unsigned char *from, const unsigned char *end) const;

private:
    QByteArray m_bytes;
    bool m_canMatch = true;
    // The raw bytes that fold to the needle's first and last byte (up to four each: I, ı, İ
    // and i are one letter when Turkish letters are made plain).
    std::array<unsigned char, 4> m_first{};
    std::array<unsigned char, 4> m_second{};
    const std::array<unsigned char, 256> *m_fold = nullptr;
    int m_firstCount = 0;
    int m_secondCount = 0;
};

} // namespace tevran
