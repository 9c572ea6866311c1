// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "lineformat.h"

namespace tevran::lineformat {

qsizetype completeLinesLength(QByteArrayView bytes)
{
    for (qsizetype i = bytes.size(); i > 0; --i)
        if (bytes[i - 1] == '\n' || bytes[i - 1] == '\r')
            return i;
    return 0;
}

} // namespace tevran::lineformat
