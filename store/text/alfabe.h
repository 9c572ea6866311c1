// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QString>
#include <QStringView>
#include <array>

namespace tevran {

/// The thirty bucket letters, in bucket order: the Turkish capitals without Ğ, with Q and W,
/// without X.
inline constexpr std::array<char16_t, 30> ALFABE = {
    u'A',      u'B', u'C',      u'\u00C7', u'D', u'E',      u'F', u'G',      u'H', u'I',
    u'\u0130', u'J', u'K',      u'L',      u'M', u'N',      u'O', u'\u00D6', u'P', u'Q',
    u'R',      u'S', u'\u015E', u'T',      u'U', u'\u00DC', u'V', u'W',      u'Y', u'Z'};

/// Position (1..30) in ALFABE of the text's first character, compared exactly; 0 when it has none.
int letterPosition(QStringView text);

/// Position (1..30) of a Windows-1254 byte that is an ALFABE letter; 0 for any other byte.
int letterPositionOfByte(unsigned char byte);

/// Turkish upper-casing: ı -> I, i -> İ, then every other lower-case letter by its simple capital.
QString UUCASE(QStringView KELIME);

} // namespace tevran
