// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "lineformat.h"

namespace tevran::lineformat {

qsizetype completeLinesLength(QByteArrayView bytes)
{
    // Searching from the back finds the last line end, CR or LF: "ab\ncd" gives 3, leaving out the
    // unfinished "cd".
    for (qsizetype i = bytes.size(); i > 0; --i)
        if (bytes[i - 1] == '\n' || bytes[i - 1] == '\r')
            return i;
    // Empty bytes, or bytes without a line end.
    return 0;
}

QByteArray serialize(const Dictionary &dictionary)
{
    QByteArray out;
    serialize(dictionary, [&out](QByteArrayView piece) {
        out.append(piece.data(), piece.size());
        // An append to memory has no failure to return.
        return true;
    });
    return out;
}

} // namespace tevran::lineformat
