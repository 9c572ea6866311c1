// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "sidebyside.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace tevran::lineformat {

/// Calls f(QByteArrayView line, qsizetype wordLength) for every non-empty line of bytes, in
/// order; wordLength is the length of field 0 (up to the first TAB). A line ends at CR LF, at a
/// lone CR or at a lone LF; the last line may have no end.
template <typename F> void forEachLineWithWord(QByteArrayView bytes, F &&f)
{
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    const char *start = p;
    const char *tab = nullptr;
    while (p < end) {
#if defined(__SSE2__)
        // Sixteen bytes at a time up to the next TAB, CR or LF.
        if (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                                          _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))),
                                             _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
            const int mask = _mm_movemask_epi8(hit);
            if (mask == 0) {
                p += 16;
                continue;
            }
            p += __builtin_ctz(unsigned(mask));
        }
#endif
        const char c = *p;
        if (c == '\t') {
            if (!tab)
                tab = p;
            ++p;
            continue;
        }
        if (c != '\n' && c != '\r') {
            ++p;
            continue;
        }
        if (p > start)
            f(QByteArrayView(start, p - start), (tab ? tab : p) - start);
        ++p;
        if (c == '\r' && p < end && *p == '\n')
            ++p;
        start = p;
        tab = nullptr;
    }
    if (end > start)
        f(QByteArrayView(start, end - start), (tab ? tab : end) - start);
}

/// Calls f(QByteArrayView line) for every non-empty line of bytes, in order (see above). Looks
/// for line ends alone, so it walks a file faster than forEachLineWithWord.
template <typename F> void forEachLine(QByteArrayView bytes, F &&f)
{
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    const char *start = p;
    while (p < end) {
#if defined(__SSE2__)
        if (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const int mask = _mm_movemask_epi8(_mm_or_si128(
                _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
            if (mask == 0) {
                p += 16;
                continue;
            }
            p += __builtin_ctz(unsigned(mask));
        }
#endif
        const char c = *p;
        if (c != '\n' && c != '\r') {
            ++p;
            continue;
        }
        if (p > start)
            f(QByteArrayView(start, p - start));
        ++p;
        if (c == '\r' && p < end && *p == '\n')
            ++p;
        start = p;
    }
    if (end > start)
        f(QByteArrayView(start, end - start));
}

/// Length of the longest beginning of bytes that ends with a line end (0 when there is none):
/// what is left of a read that stopped part-way once the unfinished last line is cut off.
qsizetype completeLinesLength(QByteArrayView bytes);

namespace detail {

/// Gathers lines into the pieces of a rewrite: lines held side by side with their CR LF make
/// one run that is passed on where it lies; short runs and lines held without a line end are
/// copied, with the CR LF they need, into a scratch area. Each piece goes to out(data, length)
/// in order.
class Gatherer
{
public:
    explicit Gatherer(qsizetype referFrom) : m_referFrom(referFrom) {}

    /// Takes one line: held is the line with its CR LF where they lie side by side (else
    /// empty), line the line alone.
    void put(QByteArrayView held, QByteArrayView line)
    {
        if (!held.isEmpty()) {
            if (m_run && m_run + m_runLength == held.data()) {
                m_runLength += held.size();
                return;
            }
            endRun();
            m_run = held.data();
            m_runLength = held.size();
            return;
        }
        endRun();
        take(line.data(), line.size());
        take("\r\n", 2);
    }

    /// Ends the run in hand; what was taken is then complete.
    void finish() { endRun(); }

    /// Hands what was taken, in order, to out(data, length), and forgets it.
    template <typename Out> void handOver(Out &&out)
    {
        for (const Segment &s : m_segments)
            out(s.data ? s.data : m_scratch.data() + s.offset, s.length);
        m_segments.clear();
        m_scratch.clear();
    }

private:
    struct Segment
    {
        const char *data; // null: the bytes are in the scratch area, at offset
        qsizetype offset;
        qsizetype length;
    };

    void endRun()
    {
        if (m_run)
            take(m_run, m_runLength);
        m_run = nullptr;
        m_runLength = 0;
    }
    void take(const char *data, qsizetype length)
    {
        if (length == 0)
            return;
        if (length >= m_referFrom) {
            m_segments.push_back({data, 0, length});
            return;
        }
        const qsizetype at = qsizetype(m_scratch.size());
        m_scratch.insert(m_scratch.end(), data, data + length);
        if (!m_segments.empty() && !m_segments.back().data)
            m_segments.back().length += length;
        else
            m_segments.push_back({nullptr, at, length});
    }

    qsizetype m_referFrom;
    const char *m_run = nullptr;
    qsizetype m_runLength = 0;
    std::vector<char> m_scratch;
    std::vector<Segment> m_segments;
};

/// Pieces of a rewrite gathered by helper threads ahead of the one thread that writes them:
/// piece k goes to slot k % size once the writer is done with piece k - size, and never before.
class PieceRing
{
public:
    PieceRing(size_t size, qsizetype referFrom)
        : m_slots(size, Gatherer(referFrom)), m_held(size, None)
    {}

    /// Gathers pieces 0 ... count - 1 with gather(Gatherer &, k) on up to `helpers` threads
    /// and hands each, in order, to write(Gatherer &) on this one; stops early once write
    /// returns false. A helper's exception comes out here once all have stopped. Without a
    /// helper (none asked for, or none could be started) this thread gathers each piece itself.
    template <typename Gather, typename Write>
    void run(size_t count, unsigned helpers, const Gather &gather, const Write &write)
    {
        std::vector<std::thread> threads;
        auto work = [&] {
            try {
                for (size_t k; (k = m_next.fetch_add(1)) < count;) {
                    const size_t slot = k % m_slots.size();
                    {
                        std::unique_lock lock(m_mutex);
                        // The slot is this piece's once the piece before it there is written;
                        // a later piece must never take it first, or the writer waits forever.
                        m_changed.wait(
                            lock, [&] { return m_stop || k < m_writtenPieces + m_slots.size(); });
                        if (m_stop)
                            return;
                    }
                    gather(m_slots[slot], k);
                    {
                        const std::lock_guard lock(m_mutex);
                        m_held[slot] = k;
                    }
                    m_changed.notify_all();
                }
            } catch (...) {
                const std::lock_guard lock(m_mutex);
                if (!m_failure)
                    m_failure = std::current_exception();
                m_stop = true;
                m_changed.notify_all();
            }
        };
        for (unsigned h = 0; h < helpers; ++h) {
            try {
                threads.emplace_back(work);
            } catch (const std::exception &) {
                break; // no room for another thread: the others, or this one, do it all
            }
        }
        const bool alone = threads.empty();
        for (size_t k = 0; k < count; ++k) {
            const size_t slot = k % m_slots.size();
            if (alone) {
                gather(m_slots[slot], k);
            } else {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || m_held[slot] == k; });
                if (m_stop)
                    break;
            }
            const bool more = write(m_slots[slot]);
            {
                const std::lock_guard lock(m_mutex);
                m_held[slot] = None;
                m_writtenPieces = k + 1;
                m_stop = m_stop || !more;
            }
            m_changed.notify_all();
            if (!more)
                break;
        }
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        for (std::thread &t : threads)
            t.join();
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    static constexpr size_t None = size_t(-1);
    std::vector<Gatherer> m_slots;
    std::vector<size_t> m_held; // the piece each slot holds, None while it is free
    std::atomic<size_t> m_next{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_writtenPieces = 0;
    bool m_stop = false;
    std::exception_ptr m_failure;
};

} // namespace detail

/// Hands the rewritten file to sink(QByteArrayView) in pieces of about chunkSize bytes: every
/// bucket line of a Dictionary in bucket order, then the lines kept aside, each followed by
/// CR LF. Stops and returns false as soon as sink returns false. threads 0 lets the size of
/// the dictionary choose how many threads gather the lines.
template <typename Lines, typename Sink>
bool serialize(const Lines &dictionary, Sink &&sink, qsizetype chunkSize = 1 << 20,
               unsigned threads = 0)
{
    const auto buffer = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(chunkSize));
    qsizetype used = 0;
    bool ok = true;
    auto out = [&](const char *data, qsizetype length) {
        if (!ok || length <= 0)
            return;
        if (used + length > chunkSize && used > 0) {
            ok = sink(QByteArrayView(buffer.get(), used));
            used = 0;
            if (!ok)
                return;
        }
        if (length >= chunkSize / 4) {
            if (used > 0) {
                ok = sink(QByteArrayView(buffer.get(), used));
                used = 0;
            }
            ok = ok && sink(QByteArrayView(data, length));
            return;
        }
        std::memcpy(buffer.get() + used, data, size_t(length));
        used += length;
    };

    // The entries in the order they are written: the buckets, then the lines kept aside.
    using Ids = std::remove_cvref_t<decltype(dictionary.keptAside())>;
    std::vector<const Ids *> spans;
    size_t total = 0;
    for (int letter = 1; letter <= Lines::BucketCount; ++letter)
        spans.push_back(&dictionary.bucket(letter));
    spans.push_back(&dictionary.keptAside());
    for (const Ids *span : spans)
        total += span->size();

    // The lines of a file not in bucket order lie all over memory, and copying them one by
    // one mostly waits for memory: helper threads gather the next pieces of the list while
    // this one writes the pieces gathered, in order. Runs of lines held side by side (a file
    // in bucket order) are handed over where they lie, never copied.
    constexpr size_t PieceEntries = 4096;
    const size_t pieceCount = (total + PieceEntries - 1) / PieceEntries;
    if (threads == 0)
        threads = sideBySideThreads(pieceCount, qsizetype(total));
    auto gather = [&](detail::Gatherer &piece, size_t k) {
        const size_t from = k * PieceEntries, to = std::min(total, from + PieceEntries);
        size_t first = 0;
        for (const Ids *span : spans) {
            const size_t last = first + span->size();
            if (last > from && first < to) {
                const size_t a = std::max(from, first) - first;
                const size_t b = std::min(to, last) - first;
                dictionary.walkAhead(span->data() + a, b - a, [&](size_t, auto id) {
                    piece.put(dictionary.lineBytesWithCrLf(id), dictionary.lineBytes(id));
                });
            }
            first = last;
        }
        piece.finish();
    };
    // Lines this long are handed over where they lie, so that the pieces in hand stay small
    // whatever the lines are. With one thread, it gathers each piece itself.
    detail::PieceRing ring(2 * std::max(1U, threads), std::min<qsizetype>(1024, chunkSize / 4));
    ring.run(pieceCount, threads < 2 ? 0 : threads - 1, gather, [&](detail::Gatherer &piece) {
        piece.handOver(out);
        return ok;
    });
    if (ok && used > 0)
        ok = sink(QByteArrayView(buffer.get(), used));
    return ok;
}

} // namespace tevran::lineformat
