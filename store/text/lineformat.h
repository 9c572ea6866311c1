// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>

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

/// Calls f(QByteArrayView line) for every non-empty line of bytes, in order (see above).
template <typename F> void forEachLine(QByteArrayView bytes, F &&f)
{
    forEachLineWithWord(bytes, [&f](QByteArrayView line, qsizetype) { f(line); });
}

/// Length of the longest beginning of bytes that ends with a line end (0 when there is none):
/// what is left of a read that stopped part-way once the unfinished last line is cut off.
qsizetype completeLinesLength(QByteArrayView bytes);

/// Hands the rewritten file to sink(QByteArrayView) in pieces of about chunkSize bytes: every
/// bucket line of a Dictionary in bucket order, then the lines kept aside, each followed by
/// CR LF. Stops and returns false as soon as sink returns false.
template <typename Lines, typename Sink>
bool serialize(const Lines &dictionary, Sink &&sink, qsizetype chunkSize = 1 << 20)
{
    const auto buffer = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(chunkSize));
    qsizetype used = 0;
    bool ok = true;
    // Lines held side by side with their CR LF (a file read in bucket order, as every
    // rewrite leaves it) make one run that goes out without being copied.
    const char *run = nullptr;
    qsizetype runLength = 0;
    auto out = [&](const char *data, qsizetype length) {
        if (!ok || length == 0)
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
    auto put = [&](auto id) {
        const QByteArrayView held = dictionary.lineBytesWithCrLf(id);
        if (!held.isEmpty()) {
            if (run && run + runLength == held.data()) {
                runLength += held.size();
                return;
            }
            out(run, runLength);
            run = held.data();
            runLength = held.size();
            return;
        }
        out(run, runLength);
        run = nullptr;
        runLength = 0;
        const QByteArrayView line = dictionary.lineBytes(id);
        out(line.data(), line.size());
        out("\r\n", 2);
    };
    dictionary.forEachEntry(put);
    for (auto id : dictionary.keptAside())
        put(id);
    out(run, runLength);
    if (ok && used > 0)
        ok = sink(QByteArrayView(buffer.get(), used));
    return ok;
}

} // namespace tevran::lineformat
