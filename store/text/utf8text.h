// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace tevran::utf8text {

/// Whether a file's bytes are UTF-8 rather than Windows-1254: they begin with UTF-8's
/// byte-order mark, or they are valid UTF-8 from the first byte to the last and hold at least
/// one Turkish letter written as UTF-8. The whole file decides, never a line: a Windows-1254
/// file with one Turkish letter of its own is never valid UTF-8, so its lines that merely hold
/// bytes which also form UTF-8 are read as Windows-1254 as before.
bool recognise(QByteArrayView bytes);

/// The same look over a file given piece by piece (its lines in file order, say); a UTF-8
/// sequence never spans two pieces, as none holds a line end.
class Recogniser
{
public:
    /// Looks at the next piece; false once the file is known to be no UTF-8.
    bool feed(QByteArrayView bytes);
    bool isUtf8() const { return m_bom || (!m_invalid && m_turkish); }

private:
    bool m_first = true;
    bool m_bom = false;
    bool m_invalid = false;
    bool m_turkish = false;
};

/// UTF-8 bytes as Windows-1254 bytes, every line end and TAB where it was and the byte-order
/// mark left out. A character the code page cannot hold (or a byte that is no UTF-8) becomes
/// '?' and is counted in unwritable.
QByteArray toWindows1254(QByteArrayView bytes, qsizetype &unwritable);

} // namespace tevran::utf8text
