// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "failingnew.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Replaces the program's global operator new with one that throws std::bad_alloc for chosen sizes
// and otherwise takes memory from malloc; the settings are atomics because threads may allocate
// while they change.
std::atomic<std::size_t> g_failMultiplesOf{0};
std::atomic<std::size_t> g_failFrom{0};
std::atomic<int> g_refused{0};

} // namespace

namespace failingnew {

void failAllocations(std::size_t multiplesOf, std::size_t from)
{
    g_refused = 0;
    g_failMultiplesOf = multiplesOf;
    g_failFrom = from;
}

void stopFailing()
{
    g_failMultiplesOf = 0;
    g_failFrom = 0;
}

int refused()
{
    return g_refused;
}

} // namespace failingnew

void *operator new(std::size_t size)
{
    const std::size_t multiple = g_failMultiplesOf.load(std::memory_order_relaxed);
    const std::size_t from = g_failFrom.load(std::memory_order_relaxed);
    // With a multiple of 4096, sizes 4096 and 8192 match and 100 does not; size >= multiple keeps
    // a 0-byte request from matching.
    if ((multiple != 0 && size >= multiple && size % multiple == 0) ||
        (from != 0 && size >= from)) {
        g_refused.fetch_add(1, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would pass for exhausted memory.
    if (void *p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
