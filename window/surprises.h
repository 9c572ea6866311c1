// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "entrystore.h"

#include <QString>

namespace tevran {

/// What another program's change did and where the copy TEVRAN held went, in one text.
QString surpriseMessage(const Surprise &surprise);

/// The question whether to convert a UTF-8 file to Windows-1254, keeping it as a copy.
QString conversionQuestion();

/// Why a UTF-8 file cannot be converted: it holds characters Windows-1254 has not.
QString unconvertibleMessage(qsizetype characters);

/// The note after a conversion, naming the copy of the UTF-8 file.
QString convertedMessage(const QString &copy);

} // namespace tevran
