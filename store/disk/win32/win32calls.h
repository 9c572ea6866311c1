// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "systemfile.h"

#include <QString>
#include <string>
#include <windows.h>

// The Win32 twin's own helpers, shared by its files.
namespace tevran::os {

/// The reason behind a Win32 error; its system error is the nearest errno, so that the window
/// reads both twins alike.
StoreStatus fromWin32(DWORD error);
/// A path as the wide-character calls take it.
std::wstring widePath(const QString &path);
/// The identity of an open file from its handle.
StoreStatus identityOfHandle(HANDLE handle, FileIdentity &out);
/// Writes all bytes at the handle's position; the reason when a write fails.
StoreStatus writeAllTo(HANDLE handle, const char *data, qint64 size, bool atEnd);

inline HANDLE asHandle(std::intptr_t h)
{
    return reinterpret_cast<HANDLE>(h);
}
inline std::intptr_t fromHandle(HANDLE h)
{
    return reinterpret_cast<std::intptr_t>(h);
}

} // namespace tevran::os
