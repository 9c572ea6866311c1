// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Reading any bytes, rewriting them and reading the result again gives the same entries and
// kept lines; rewriting that again gives the same bytes.
#include "alfabe.h"
#include "capitalsreference.h"
#include "cp1254.h"
#include "cp1254reference.h"
#include "dictionary.h"
#include "dictionaryindex.h"
#include "lineformat.h"
#include "rewritten.h"
#include "turkishorder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace tevran;

namespace {

void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "round trip broken: %s\n", what);
        std::abort();
    }
}

std::vector<QByteArray> lines(const Dictionary &d)
{
    std::vector<QByteArray> out;
    d.forEachEntry([&](EntryId id) { out.push_back(d.lineBytes(id).toByteArray()); });
    out.push_back("--");
    for (EntryId id : d.keptAside())
        out.push_back(d.lineBytes(id).toByteArray());
    return out;
}

// A bucket in list order by a plain stable sort, for the walks below.
std::vector<EntryId> referenceSorted(const Dictionary &d, int letter)
{
    std::vector<EntryId> ids = d.bucket(letter);
    std::stable_sort(ids.begin(), ids.end(), [&](EntryId a, EntryId b) {
        return turkishCompare(d.wordBytes(a), d.wordBytes(b)) < 0;
    });
    return ids;
}

// Bytes with the Turkish letters made plain, written out once more.
QByteArray plainBytes(QByteArray bytes)
{
    const QByteArray turkish("\xC7\xD0\xDD\xD6\xDE\xDC\xE7\xF0\xFD\xF6\xFE\xFC");
    const QByteArray made("CGIOSUcgiosu");
    for (char &c : bytes)
        if (const qsizetype at = turkish.indexOf(c); at >= 0)
            c = made[at];
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    Dictionary first;
    const qsizetype filed = first.fileBytes(input);
    Dictionary byLine;
    qsizetype nonEmpty = 0;
    lineformat::forEachLine(input, [&](QByteArrayView line) {
        require(!line.isEmpty() && !line.contains('\r') && !line.contains('\n'), "line split");
        byLine.fileLine(line);
        ++nonEmpty;
    });
    require(filed == nonEmpty, "line count");
    require(lines(first) == lines(byLine), "filing line by line");

    const QByteArray once = rewritten(first);
    Dictionary second;
    require(second.fileBytes(once) == filed, "lines after the rewrite");
    require(lines(first) == lines(second), "entries after the rewrite");
    require(first.TOPLAM() == second.TOPLAM(), "TOPLAM");
    require(rewritten(second) == once, "second rewrite");

    // The codec reads every byte as the code page's character and gives it back, and the
    // sorted views are the buckets in list order.
    const QString text = cp1254::decode(input);
    require(text == reference::fromWindows1254(input), "decode");
    QByteArray back;
    require(cp1254::encode(text, back) && back == input, "codec");
    DictionaryIndex index(second);
    for (int letter = 1; letter <= Dictionary::BucketCount; ++letter)
        require(index.sorted(letter) == referenceSorted(second, letter), "sorted view");

    // The searches agree with the plain walks, for needles taken from the input itself.
    for (qsizetype at = 0; at < std::min<qsizetype>(text.size(), 24); at += 7) {
        const qsizetype length = 1 + at % 4;
        const QString needle = text.mid(at, length);
        std::vector<EntryId> expected, got;
        const QString u = reference::capitalsOfBytes(input.mid(at, length));
        for (int letter = 1; letter <= Dictionary::BucketCount; ++letter)
            for (EntryId id : referenceSorted(second, letter))
                if (reference::capitalsOfBytes(second.lineBytes(id)).contains(u))
                    expected.push_back(id);
        index.contentSearch(needle, got);
        require(got == expected, "content search");

        expected.clear();
        if (const int letter = letterPosition(needle))
            for (EntryId id : referenceSorted(second, letter))
                if (second.wordBytes(id).startsWith(input.mid(at, length)))
                    expected.push_back(id);
        index.prefixSearch(needle, got);
        require(got == expected, "prefix search");

        // With the Turkish letters made plain, every bucket whose letter's plain form is the
        // needle's takes part.
        expected.clear();
        const QByteArray plain = plainBytes(input.mid(at, length));
        for (int letter = 1; letter <= Dictionary::BucketCount; ++letter)
            for (EntryId id : referenceSorted(second, letter))
                if (plainBytes(second.wordBytes(id).toByteArray()).startsWith(plain))
                    expected.push_back(id);
        index.plainPrefixSearch(needle, got);
        require(got == expected, "prefix search with Turkish letters made plain");
    }
    return 0;
}
