// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

namespace tevran {

/// While the program runs, Windows holds a named mark of it ("TEVRAN.Calisiyor", for every
/// session and for this one), by which the installer and the uninstaller see a running TEVRAN
/// before they replace or remove its program file. Elsewhere it does nothing.
void markRunning();

} // namespace tevran
