#pragma once

#include "dictionary.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstring>
#include <vector>

namespace tevran::lineformat {

/// Calls f(QByteArrayView line) for every non-empty line of bytes, in order. A line ends at
/// CR LF, at a lone CR or at a lone LF; the last line may have no end.
template <typename F> void forEachLine(QByteArrayView bytes, F &&f)
{
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    const char *start = p;
    while (p < end) {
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

/// Hands the rewritten file to sink(QByteArrayView) in pieces of about chunkSize bytes: every
/// bucket line in bucket order, then the lines kept aside, each followed by CR LF. Stops and
/// returns false as soon as sink returns false.
template <typename Sink>
bool serialize(const Dictionary &dictionary, Sink &&sink, qsizetype chunkSize = 1 << 20)
{
    std::vector<char> buffer(size_t(chunkSize) + 2);
    qsizetype used = 0;
    bool ok = true;
    auto put = [&](EntryId id) {
        if (!ok)
            return;
        const QByteArrayView line = dictionary.lineBytes(id);
        if (used + line.size() + 2 > chunkSize && used > 0) {
            ok = sink(QByteArrayView(buffer.data(), used));
            used = 0;
            if (!ok)
                return;
        }
        if (line.size() + 2 > chunkSize) {
            // A line longer than a chunk goes out on its own, without a copy.
            ok = sink(line) && sink(QByteArrayView("\r\n", 2));
            return;
        }
        if (!line.isEmpty())
            std::memcpy(buffer.data() + used, line.data(), size_t(line.size()));
        used += line.size();
        buffer[size_t(used++)] = '\r';
        buffer[size_t(used++)] = '\n';
    };
    dictionary.forEachEntry(put);
    for (EntryId id : dictionary.keptAside())
        put(id);
    if (ok && used > 0)
        ok = sink(QByteArrayView(buffer.data(), used));
    return ok;
}

/// The rewritten file as one array of bytes.
QByteArray serialize(const Dictionary &dictionary);

} // namespace tevran::lineformat
