// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "dictionaryfile.h"

#include <QString>

namespace tevran {

/// Why a write failed, in Turkish, as the messages below give it.
QString failureReason(const StoreStatus &status);

/// The message of a save that failed: "TEVRAN.TXT dosyası kaydedilemedi!", a line break and
/// the reason in Turkish.
QString saveFailedMessage(const StoreStatus &status);

/// The message of an append that failed: a failed save with its reason, except when the file
/// is missing and cannot be created ("TEVRAN.TXT dosyası bulunamadı!"). A word with no letter
/// has a message of its own.
QString appendFailedMessage(const StoreStatus &status);

/// The message of a start-up that could not read the file: "TEVRAN.TXT dosyası bulunamadı!",
/// a line break and the reason; missing when the file could be neither found nor made.
QString loadFailedMessage(const StoreStatus &status, bool missing);

/// The note after a step that found the file changed by another program: the file was read
/// again and the step made on what it holds now.
QString readAgainNote();

/// The message of a step refused because another program changed or removed its very entry
/// (what names the entry: its word, or its whole text).
QString changedElsewhereMessage(const QString &entry);

/// The message after a whole version left beside a missing file was put in its place (name:
/// the version's name beside the file).
QString putBackMessage(const QString &name);

/// The note after a saved change that could not keep the file's group, whose permission bits
/// were taken away instead.
QString groupDroppedNote();

/// The note at start-up after the line of an addition that never finished (the program was
/// ended or the power cut while it wrote) was cut from the file.
QString cutAdditionNote();

/// The message of a step refused after the file was read again for it: after other programs
/// changed it at every try, it says that the list shows the file as it now is.
QString refusedAfterReadingMessage(const StoreStatus &status);

/// The message of a change that reached the file while its folder could not be synced, or
/// whose own sync failed when it could not be taken back.
QString notDurableMessage(const StoreStatus &status);
/// The message when a change is in the file but memory ran out before the list showed it.
QString savedNotShownMessage();

} // namespace tevran
