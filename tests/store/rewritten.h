// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "dictionary.h"
#include "lineformat.h"

#include <QByteArray>

namespace tevran {

/// The bytes a rewrite of the dictionary writes, as one array.
inline QByteArray rewritten(const Dictionary &dictionary)
{
    QByteArray out;
    lineformat::serialize(dictionary, [&out](QByteArrayView piece) {
        out.append(piece.data(), piece.size());
        return true;
    });
    return out;
}

} // namespace tevran
