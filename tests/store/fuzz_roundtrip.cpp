// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Reading any bytes, rewriting them and reading the result again gives the same entries and
// kept lines; rewriting that again gives the same bytes.
#include "alfabe.h"
#include "cp1254.h"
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

    // The codec gives every byte back, and the sorted views are in order.
    DictionaryIndex index(second);
    QByteArray back;
    require(cp1254::encode(cp1254::decode(input), back) && back == input, "codec");
    for (int letter = 1; letter <= Dictionary::BucketCount; ++letter) {
        const auto &s = index.sorted(letter);
        require(s.size() == second.bucket(letter).size(), "sorted size");
        for (size_t i = 1; i < s.size(); ++i)
            require(turkishCompare(second.wordBytes(s[i - 1]), second.wordBytes(s[i])) <= 0,
                    "sorted order");
    }

    // The searches agree with the plain walks, for needles taken from the input itself.
    const QString text = cp1254::decode(input);
    for (qsizetype at = 0; at < std::min<qsizetype>(text.size(), 24); at += 7) {
        const QString needle = text.mid(at, 1 + at % 4);
        std::vector<EntryId> expected, got;
        const QString u = UUCASE(needle);
        for (int letter = 1; letter <= Dictionary::BucketCount; ++letter)
            for (EntryId id : index.sorted(letter))
                if (UUCASE(second.line(id)).contains(u))
                    expected.push_back(id);
        index.contentSearch(needle, got);
        require(got == expected, "content search");

        expected.clear();
        if (const int letter = letterPosition(needle))
            for (EntryId id : index.sorted(letter))
                if (second.word(id).startsWith(needle))
                    expected.push_back(id);
        index.prefixSearch(needle, got);
        require(got == expected, "prefix search");
    }
    return 0;
}
