// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// The store's operations on one dictionary file: reading and filing, the searches, the walk of
// one bucket that showing an entry does, appending and rewriting, and undoing a change.
#include "alfabe.h"
#include "benchsupport.h"
#include "cp1254.h"
#include "dictionary.h"
#include "dictionaryfile.h"
#include "dictionaryindex.h"
#include "entrystore.h"
#include "gendict.h"

#include <QCoreApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>

using namespace tevran;

namespace {

bench::Setup g_setup;

// Loaded once and shared by the benchmarks that only read it.
const Dictionary &loaded()
{
    static Dictionary *dictionary = [] {
        auto *d = new Dictionary;
        DictionaryFile(g_setup.dictPath).readAll(*d);
        return d;
    }();
    return *dictionary;
}

// The sorted views of the shared dictionary, built on first use.
DictionaryIndex &loadedIndex()
{
    static DictionaryIndex *index = new DictionaryIndex(loaded());
    return *index;
}

void readAndFile(benchmark::State &state)
{
    for (auto _ : state) {
        Dictionary dictionary;
        DictionaryFile file(g_setup.dictPath);
        const auto report = file.readAll(dictionary);
        benchmark::DoNotOptimize(dictionary.TOPLAM());
        if (!report.status.ok())
            state.SkipWithError("reading failed");
    }
}

// What the store holds per entry once the file is read and sorted and the searches are ready,
// structure by structure (bytes an entry, room set aside included), for the memory budgets.
void footprint(benchmark::State &state)
{
    const Dictionary &dictionary = loaded();
    DictionaryIndex &index = loadedIndex();
    index.sortAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(index.footprint());
    const Dictionary::Footprint f = dictionary.footprint();
    const double entries = std::max<double>(1, double(dictionary.recordCount()));
    state.counters["entries"] = entries;
    state.counters["lines_B"] = double(f.lines) / entries;
    state.counters["records_B"] = double(f.records) / entries;
    state.counters["buckets_B"] = double(f.buckets) / entries;
    state.counters["views_B"] = double(index.footprint()) / entries;
}

// Sorting every bucket of the file once read, as start-up does before the list is shown.
void sortAll(benchmark::State &state)
{
    const Dictionary &dictionary = loaded();
    for (auto _ : state) {
        DictionaryIndex index(dictionary);
        index.sortAll();
        benchmark::DoNotOptimize(index.sorted(1).data());
    }
}

void prefix(benchmark::State &state, QString text)
{
    DictionaryIndex &index = loadedIndex();
    std::vector<EntryId> out;
    for (auto _ : state) {
        out.clear();
        index.prefixSearch(UUCASE(text), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["found"] = double(out.size());
}

// A word typed without its Turkish letters, as the window asks once the exact search found
// nothing: the exact search, then the one with Turkish letters ignored.
void plainPrefix(benchmark::State &state, QString text)
{
    DictionaryIndex &index = loadedIndex();
    std::vector<EntryId> out;
    const QString typed = UUCASE(text);
    for (auto _ : state) {
        out.clear();
        index.prefixSearch(typed, out);
        if (out.empty())
            index.plainPrefixSearch(typed, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["found"] = double(out.size());
}

void content(benchmark::State &state, QString needle)
{
    DictionaryIndex &index = loadedIndex();
    std::vector<EntryId> out;
    for (auto _ : state) {
        out.clear();
        index.contentSearch(needle, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["found"] = double(out.size());
}

// What showing an entry does in the store: find the bucket by its first entry, then walk the
// whole bucket and split every line whose word matches.
void bucketWalk(benchmark::State &state)
{
    const Dictionary &dictionary = loaded();
    const QString word = cp1254::decode(bench::middleWordOf(g_setup.dictPath, 'K'));
    int matches = 0;
    if (dictionary.findBucket(word) == 0) {
        state.SkipWithError("no word in the K bucket");
        return;
    }
    for (auto _ : state) {
        matches = 0;
        const int letter = dictionary.findBucket(word);
        QByteArray wordBytes;
        cp1254::encode(word, wordBytes);
        for (EntryId id : dictionary.bucket(letter)) {
            if (dictionary.wordBytes(id) == QByteArrayView(wordBytes)) {
                const QStringList fields = dictionary.line(id).split(u'\t');
                benchmark::DoNotOptimize(fields.size());
                ++matches;
            }
        }
    }
    state.counters["matches"] = matches;
}

void append(benchmark::State &state)
{
    bench::WorkDir work(g_setup.dictPath);
    if (!work.isValid()) {
        state.SkipWithError("no working copy");
        return;
    }
    Dictionary dictionary;
    DictionaryFile file(work.file());
    file.readAll(dictionary);
    const QByteArray line("KALEML\xDDK\tyaz\xFD gereci\t");
    for (auto _ : state) {
        if (!file.append(line).ok()) {
            state.SkipWithError("append failed");
            break;
        }
        dictionary.fileLine(line);
    }
}

void rewrite(benchmark::State &state)
{
    bench::WorkDir work(g_setup.dictPath);
    if (!work.isValid()) {
        state.SkipWithError("no working copy");
        return;
    }
    Dictionary dictionary;
    DictionaryFile file(work.file());
    file.readAll(dictionary);
    for (auto _ : state) {
        if (!file.TEVRAN_KAYDET(dictionary).ok()) {
            state.SkipWithError("rewrite failed");
            break;
        }
    }
}

// Undoing a deletion: the entry goes back to its position in its bucket, and the whole file is
// rewritten once. The redo that makes the next undo possible is not timed.
void undo(benchmark::State &state)
{
    bench::WorkDir work(g_setup.dictPath);
    if (!work.isValid()) {
        state.SkipWithError("no working copy");
        return;
    }
    EntryStore store(work.file());
    const QString word = cp1254::decode(bench::middleWordOf(g_setup.dictPath, 'K'));
    const std::vector<Entry> entries =
        store.load().status.ok() ? store.entriesOf(word) : std::vector<Entry>{};
    if (entries.empty() || !store.remove({entries.front().id}).changed()) {
        state.SkipWithError("no entry to delete");
        return;
    }
    for (auto _ : state) {
        if (!store.undo().changed()) {
            state.SkipWithError("undo failed");
            break;
        }
        state.PauseTiming();
        const bool redone = store.redo().changed();
        state.ResumeTiming();
        if (!redone) {
            state.SkipWithError("redo failed");
            break;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGXFSZ, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    if (!bench::parseArgs(argc, argv, g_setup))
        return 2;

    auto ms = [](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    ms(benchmark::RegisterBenchmark("store/read_and_file", readAndFile));
    ms(benchmark::RegisterBenchmark("store/sort_all", sortAll));
    benchmark::RegisterBenchmark("store/footprint", footprint)->Iterations(1);
    for (const char *p : {"K", "KA", "KAR"})
        ms(benchmark::RegisterBenchmark((std::string("store/prefix/") + p).c_str(), prefix,
                                        QString::fromLatin1(p)));
    for (const char *p : {"cocuk", "gunes", "isik", "sogukkanli"})
        ms(benchmark::RegisterBenchmark((std::string("store/plain_prefix/") + p).c_str(),
                                        plainPrefix, QString::fromLatin1(p)));
    ms(benchmark::RegisterBenchmark("store/content/rare", content,
                                    QString::fromLatin1(gendict::RareNeedle)));
    ms(benchmark::RegisterBenchmark("store/content/common", content,
                                    QString::fromLatin1(gendict::CommonNeedle)));
    ms(benchmark::RegisterBenchmark("store/bucket_walk", bucketWalk));
    ms(benchmark::RegisterBenchmark("store/append", append));
    ms(benchmark::RegisterBenchmark("store/rewrite", rewrite));
    ms(benchmark::RegisterBenchmark("store/undo", undo));

    return bench::runBenchmarks();
}
