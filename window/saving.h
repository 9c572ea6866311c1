// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "dictionaryfile.h"

#include <QString>

namespace tevran {

/// The message of a save that failed: "TEVRAN.TXT dosyası kaydedilemedi!", a line break and
/// the reason in Turkish.
QString saveFailedMessage(const StoreStatus &status);

/// The message of an append that failed: the file cannot be found or written, except when
/// another program changed it, which is told as a failed save with its reason. A word with no
/// letter has a message of its own.
QString appendFailedMessage(const StoreStatus &status);

/// The message of a change that reached the file while its folder could not be synced.
QString notDurableMessage(const StoreStatus &status);

} // namespace tevran
