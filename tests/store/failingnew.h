// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <cstddef>

// Memory running out on demand: a test program that is built with failingnew.cpp has its
// operator new replaced by one that refuses chosen allocations with std::bad_alloc.
namespace failingnew {

/// From now on, allocations of a multiple of multiplesOf bytes (0: none such) or of at least
/// from bytes (0: none such) fail; the count of refused ones starts again at 0.
void failAllocations(std::size_t multiplesOf, std::size_t from);
/// Every allocation succeeds again.
void stopFailing();
/// How many allocations were refused since failAllocations.
int refused();

} // namespace failingnew
