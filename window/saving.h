// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "dictionaryfile.h"

#include <QString>

namespace tevran {

class Dictionary;

/// Rewrites the whole file from the dictionary, unless start-up could not read the whole
/// file: the lines it never read would then be lost, so the rewrite is refused and reported as
/// a read that stopped part-way.
StoreStatus rewriteDictionary(DictionaryFile &file, const Dictionary &dictionary,
                              bool loadIncomplete);

/// The message of a save that failed: "TEVRAN.TXT dosyası kaydedilemedi!", a line break and
/// the reason in Turkish.
QString saveFailedMessage(const StoreStatus &status);

/// The message of an append that failed: the file cannot be found or written, except when
/// another program changed it, which is told as a failed save with its reason.
QString appendFailedMessage(const StoreStatus &status);

} // namespace tevran
