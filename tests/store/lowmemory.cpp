// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Reads or rewrites a dictionary file with little memory to spare, for the fault tests: a
// process of its own, so that no memory freed earlier in a test sits ready in its heap.
//
//   lowmemory read FILE EXTRA      reads with EXTRA bytes of address space to spare
//   lowmemory rewrite FILE EXTRA   reads, adds a line, rewrites with EXTRA bytes to spare,
//                                  then rewrites again with no limit
//
// Prints the outcome of each step as numbers: the error, then the lines read and the total.

#include "dictionary.h"
#include "dictionaryfile.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <sys/resource.h>

using namespace tevran;

namespace {

bool limitMemory(long long extra)
{
    if (extra < 0) {
        struct rlimit none = {RLIM_INFINITY, RLIM_INFINITY};
        return ::setrlimit(RLIMIT_AS, &none) == 0;
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    long long kilobytes = -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            kilobytes = line.mid(7).trimmed().split(' ').value(0).toLongLong();
    if (kilobytes <= 0)
        return false;
    struct rlimit limit = {rlim_t(kilobytes * 1024 + extra), RLIM_INFINITY};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    // Every large block is mapped on its own and given back when freed, so that the limit
    // bites where the store asks for memory, not wherever the heap happens to run out.
    ::mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 64 * 1024);
    // One heap for every thread: the heap of a thread that filed or sorted at load keeps
    // address space reserved, which would let a later request through whatever the limit.
    ::mallopt(M_ARENA_MAX, 1);
    static char outBuffer[256];
    std::setvbuf(stdout, outBuffer, _IOLBF, sizeof outBuffer);
    const QByteArray mode = argv[1];
    const long long extra = std::atoll(argv[3]);
    Dictionary d;
    DictionaryFile f(QFile::decodeName(argv[2]));
    if (mode == "read") {
        if (!limitMemory(extra))
            return 3;
        const auto report = f.readAll(d);
        std::printf("%d %lld %lld\n", int(report.status.error), (long long)report.linesRead,
                    (long long)d.TOPLAM());
        return 0;
    }
    if (mode != "rewrite" || !f.readAll(d).status.ok())
        return 4;
    d.append(1, "ARI");
    if (!limitMemory(extra))
        return 3;
    std::printf("%d\n", int(f.TEVRAN_KAYDET(d).error));
    if (!limitMemory(-1))
        return 3;
    std::printf("%d\n", int(f.TEVRAN_KAYDET(d).error));
    return 0;
}
