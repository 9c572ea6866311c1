// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QByteArrayView>
#include <QStringView>
#include <array>
#include <string>

namespace tevran {

/// Turkish alphabetical order of two words in Windows-1254 bytes: character by character,
/// A a B b C c Ç ç ... Z z (Â â, Î î, Û û count as A a, İ i, U u and follow them on a tie),
/// every other character before all letters and by its code; a word before its extensions.
/// Returns <0, 0 or >0.
int turkishCompare(QByteArrayView a, QByteArrayView b);

/// Appends to out a sort key of a word in Windows-1254 bytes: the primary weights of its bytes
/// from position `from` on, a 0, then the secondary weights of all its bytes. Among words whose
/// first `from` bytes weigh the same (and that are at least that long), comparing keys byte by
/// byte as unsigned, a key before its extensions, gives turkishCompare's order exactly.
void appendTurkishSortKey(QByteArrayView word, qsizetype from, std::string &out);

/// The same order for Unicode text (characters outside Windows-1254 count as other characters).
int turkishCompare(QStringView a, QStringView b);

/// The weights of every Windows-1254 byte in that order, for building sort keys: primary
/// weights run 1..255 (never 0) and are shared by a letter and its circumflexed form; the
/// secondary weight (0 or 1) tells them apart on a tie.
struct TurkishWeights
{
    std::array<unsigned char, 256> primary;
    std::array<unsigned char, 256> secondary;
};
const TurkishWeights &turkishWeights();

} // namespace tevran
