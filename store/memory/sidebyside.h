// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace tevran {

/// Below this many entries a thread costs more than it saves.
inline constexpr qsizetype SideBySideFrom = 50000;
/// The most threads a walk of the store runs at once, this one among them.
inline constexpr unsigned MaxSideBySide = 4;
/// The most for the work of start-up, filing the file's lines and sorting every bucket, which
/// reads much and writes little, and so keeps more threads busy than a rewrite's gathering of
/// lines (slower with more than four).
inline constexpr unsigned MaxStartUpSideBySide = 8;

/// How many threads to give count tasks of a store with entries entries: one when they are few,
/// at most `most`.
inline unsigned sideBySideThreads(size_t count, qsizetype entries, unsigned most = MaxSideBySide)
{
    if (entries < SideBySideFrom)
        return 1;
    return unsigned(std::min<size_t>(
        {std::max(1U, std::thread::hardware_concurrency()), most, std::max<size_t>(count, 1)}));
}

/// Runs task(0) ... task(count - 1) on up to `threads` threads, this one among them, and
/// returns when every task is done; a task's exception comes out here once all have stopped.
template <typename Task> void sideBySide(size_t count, unsigned threads, const Task &task)
{
    if (threads < 2) {
        for (size_t i = 0; i < count; ++i)
            task(i);
        return;
    }
    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> failures(threads);
    const auto work = [&](unsigned worker) {
        try {
            for (size_t i; (i = next.fetch_add(1)) < count;)
                task(i);
        } catch (...) {
            failures[worker] = std::current_exception();
            next = count;
        }
    };
    std::vector<std::thread> others;
    others.reserve(threads - 1);
    for (unsigned w = 1; w < threads; ++w) {
        try {
            others.emplace_back(work, w);
        } catch (const std::exception &) {
            // No room for another thread (its stack is memory too): the threads that did
            // start, this one among them, do all the tasks.
            break;
        }
    }
    work(0);
    for (std::thread &t : others)
        t.join();
    for (const std::exception_ptr &failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

} // namespace tevran
