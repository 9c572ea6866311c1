// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "runningmark.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tevran {

void markRunning()
{
#ifdef _WIN32
    // Each handle stays open for the whole run and closes with the process, however it ends.
    // Marks with these names carry no rights and hold nothing: another program that made one
    // first only makes the installer wait, and the program runs all the same.
    CreateMutexW(nullptr, FALSE, L"Global\\TEVRAN.Calisiyor");
    CreateMutexW(nullptr, FALSE, L"Local\\TEVRAN.Calisiyor");
#endif
}

} // namespace tevran
