#pragma once

#include <QByteArrayView>
#include <QStringView>

namespace tevran {

/// Turkish alphabetical order of two words in Windows-1254 bytes: character by character,
/// A a B b C c Ç ç ... Z z (Â â, Î î, Û û count as A a, İ i, U u and follow them on a tie),
/// every other character before all letters and by its code; a word before its extensions.
/// Returns <0, 0 or >0.
int turkishCompare(QByteArrayView a, QByteArrayView b);

/// The same order for Unicode text (characters outside Windows-1254 count as other characters).
int turkishCompare(QStringView a, QStringView b);

} // namespace tevran

namespace tevran {

/// Primary weight (1..255, never 0) of a Windows-1254 byte in that order: bytes that differ only
/// by a circumflex (A and Â) share one; sort keys built from these agree with turkishCompare.
unsigned char turkishPrimaryWeight(unsigned char byte);

} // namespace tevran
