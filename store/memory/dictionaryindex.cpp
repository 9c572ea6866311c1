// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// The sorted views of the buckets and the two searches.
#include "dictionaryindex.h"

#include "alfabe.h"
#include "cp1254.h"
#include "foldsearch.h"
#include "sidebyside.h"
#include "turkishorder.h"

#include <QScopeGuard>
#include <algorithm>
#include <cstring>
#include <semaphore>
#include <string>
#include <utility>

namespace tevran {

namespace {

// Every word of a bucket begins with the bucket's letter, so what orders a bucket first is
// the primary weights of its words' characters from the second on (0 past a word's end, so
// the length of a short word counts too). The views keep no keys of their own: a run of words
// that weigh the same is found by halving the view and reading the words themselves, which
// costs a few dozen reads where a key beside every entry would cost memory for all of them.

// How many characters after the first a run of equal words is looked up by.
constexpr qsizetype RunWeights = 8;

// The primary weights of characters 2 to count + 1 of a word, 0 past its end.
void leadingWeights(QByteArrayView word, qsizetype count, unsigned char *out)
{
    const TurkishWeights &w = turkishWeights();
    const auto *p = reinterpret_cast<const unsigned char *>(word.data());
    for (qsizetype i = 0; i < count; ++i)
        out[i] = i + 1 < word.size() ? w.primary[p[i + 1]] : 0;
}

// How the weights of characters 2 to count + 1 of a word compare with the given ones.
int compareWeights(QByteArrayView word, const unsigned char *weights, qsizetype count)
{
    const TurkishWeights &w = turkishWeights();
    const auto *p = reinterpret_cast<const unsigned char *>(word.data());
    for (qsizetype i = 0; i < count; ++i) {
        const unsigned char own = i + 1 < word.size() ? w.primary[p[i + 1]] : 0;
        if (own != weights[i])
            return own < weights[i] ? -1 : 1;
    }
    return 0;
}

// The run of positions in [first, last) of a sorted view whose words weigh as given in
// characters 2 to count + 1: the sorted order compares those weights before anything else.
std::pair<size_t, size_t> weightRange(const Dictionary &d, const std::vector<EntryId> &ids,
                                      size_t first, size_t last, const unsigned char *weights,
                                      qsizetype count)
{
    const auto begin = ids.begin();
    const auto from =
        std::partition_point(begin + qsizetype(first), begin + qsizetype(last), [&](EntryId id) {
            return compareWeights(d.wordBytes(id), weights, count) < 0;
        });
    const auto to = std::partition_point(from, begin + qsizetype(last), [&](EntryId id) {
        return compareWeights(d.wordBytes(id), weights, count) <= 0;
    });
    return {size_t(from - begin), size_t(to - begin)};
}

// The run of a sorted view where a word and every word equal to it stand.
std::pair<size_t, size_t> runOfWord(const Dictionary &d, const std::vector<EntryId> &ids,
                                    QByteArrayView word)
{
    unsigned char weights[RunWeights];
    leadingWeights(word, RunWeights, weights);
    return weightRange(d, ids, 0, ids.size(), weights, RunWeights);
}

// Bytes whose primary weight another byte shares (A and Â, ...): a word can match such a
// byte's weight without holding the byte itself.
const std::array<bool, 256> &sharedWeight()
{
    static const auto table = [] {
        const TurkishWeights &w = turkishWeights();
        std::array<int, 256> count{};
        for (int b = 0; b < 256; ++b)
            ++count[w.primary[b]];
        std::array<bool, 256> shared{};
        for (int b = 0; b < 256; ++b)
            shared[b] = count[w.primary[b]] > 1;
        return shared;
    }();
    return table;
}

} // namespace

DictionaryIndex::DictionaryIndex(const Dictionary &dictionary) : m_dictionary(dictionary) {}

DictionaryIndex::View &DictionaryIndex::view(int letter)
{
    View &v = m_views[size_t(letter - 1)];
    if (!v.built || v.seenChanges != m_dictionary.changeCount(letter))
        build(letter);
    return v;
}

void DictionaryIndex::place(View &v, EntryId id)
{
    const QByteArrayView w = m_dictionary.wordBytes(id);
    // Only the words that weigh the same need the full comparison; it goes after every equal
    // word, as the bucket has it.
    const auto [first, last] = runOfWord(m_dictionary, v.ids, w);
    const auto it =
        std::upper_bound(v.ids.begin() + qsizetype(first), v.ids.begin() + qsizetype(last), w,
                         [this](QByteArrayView word, EntryId e) {
                             return turkishCompare(word, m_dictionary.wordBytes(e)) < 0;
                         });
    v.ids.insert(it, id);
}

bool DictionaryIndex::take(View &v, EntryId id)
{
    const auto [first, last] = runOfWord(m_dictionary, v.ids, m_dictionary.wordBytes(id));
    const auto end = v.ids.begin() + qsizetype(last);
    const auto it = std::find(v.ids.begin() + qsizetype(first), end, id);
    if (it == end)
        return false;
    v.ids.erase(it);
    return true;
}

qint64 DictionaryIndex::footprint() const
{
    qint64 bytes = 0;
    for (const View &v : m_views)
        bytes += qint64(v.ids.capacity() * sizeof(EntryId));
    return bytes;
}

void DictionaryIndex::clear()
{
    m_views = {};
}

void DictionaryIndex::entryAdded(int letter, EntryId id)
{
    View &v = m_views[size_t(letter - 1)];
    // A view not built yet, or behind by more than this change, is sorted whole when needed.
    if (!v.built || v.seenChanges + 1 != m_dictionary.changeCount(letter)) {
        v.built = false;
        return;
    }
    place(v, id);
    v.seenChanges = m_dictionary.changeCount(letter);
}

void DictionaryIndex::entryRemoved(int letter, EntryId id)
{
    View &v = m_views[size_t(letter - 1)];
    if (!v.built || v.seenChanges + 1 != m_dictionary.changeCount(letter) || !take(v, id)) {
        v.built = false;
        return;
    }
    v.seenChanges = m_dictionary.changeCount(letter);
}

namespace {

// What the sort of a bucket orders by: the word's packed key (characters 2 to 9), then the
// primary weights of characters 10 to 17 packed the same way, then the circumflex marks of
// characters 2 to 17. That is the whole order for words of up to seventeen characters, which
// in Turkish are nearly all: the many forms of a long stem share their first nine characters
// but mostly differ before their eighteenth. Longer words that tie on all of it are settled
// by the words themselves.
struct Keyed
{
    std::uint64_t key;
    std::uint64_t more;
    std::uint32_t pos; // position in the bucket
    std::uint16_t marks;
    bool longer;
};

// Characters that the sort's keys hold, the bucket's letter among them.
constexpr qsizetype KeyedLength = 17;

Keyed keyedWord(QByteArrayView word, std::uint32_t pos)
{
    const TurkishWeights &w = turkishWeights();
    const auto *p = reinterpret_cast<const unsigned char *>(word.data());
    const qsizetype n = std::min(word.size(), KeyedLength);
    std::uint64_t key = 0, more = 0;
    unsigned marks = 0;
    for (qsizetype i = 1; i < KeyedLength; ++i) {
        // 0 past the end of the word, so a shorter word comes first.
        const unsigned primary = i < n ? w.primary[p[i]] : 0;
        if (i <= 8)
            key = (key << 8) | primary;
        else
            more = (more << 8) | primary;
        marks = (marks << 1) | (i < n ? w.secondary[p[i]] : 0);
    }
    return {key, more, pos, std::uint16_t(marks), word.size() > KeyedLength};
}

// The order of entries whose packed keys are the same, equal words in bucket order.
bool tiedBefore(const Keyed &x, const Keyed &y)
{
    if (x.more != y.more)
        return x.more < y.more;
    if (x.marks != y.marks)
        return x.marks < y.marks;
    return x.pos < y.pos;
}

// A stable sort on the packed key: one counting pass per byte that differs between the
// entries, least significant first, so entries that tie keep the order they came in.
void radixSort(std::vector<Keyed> &items, std::vector<Keyed> &scratch)
{
    if (items.size() < 256) {
        // The position settles ties, so the sort is stable without the buffer a stable sort
        // asks for at every run.
        std::sort(items.begin(), items.end(), [](const Keyed &x, const Keyed &y) {
            return x.key != y.key ? x.key < y.key : x.pos < y.pos;
        });
        return;
    }
    auto digit = [](const Keyed &k, int pass) -> unsigned {
        return unsigned(k.key >> (8 * pass)) & 0xFF;
    };
    // The counts of every pass in one walk, since a pass only reorders.
    std::array<std::array<size_t, 256>, 8> counts{};
    for (const Keyed &k : items)
        for (int pass = 0; pass < 8; ++pass)
            ++counts[size_t(pass)][digit(k, pass)];
    scratch.resize(items.size());
    for (int pass = 0; pass < 8; ++pass) {
        auto &count = counts[size_t(pass)];
        if (count[digit(items.front(), pass)] == items.size())
            continue; // every entry has the same byte here
        size_t start = 0;
        for (size_t &c : count)
            start += std::exchange(c, start);
        for (const Keyed &k : items)
            scratch[count[digit(k, pass)]++] = k;
        items.swap(scratch);
    }
}

// Entries that tie on all the sort's keys and hold longer words (long forms of a long stem,
// words repeated): each one's full sort key is gathered into one piece of memory in a walk
// that reads ahead, and the sort then compares keys at hand rather than reading two words from
// all over memory at each of its steps.
struct TieScratch
{
    struct Item
    {
        size_t offset;
        size_t length;
        std::uint32_t pos;   // position in the bucket, for equal words
        std::uint32_t index; // place in the run of ties
        bool cut;            // the key stops before the word's end
    };
    std::vector<EntryId> ids;
    std::vector<Item> items;
    std::vector<Keyed> order;
    std::string keys;
};

// The most weights a key holds, so that a run of long words costs little more memory than its
// count; the rare ties the keys leave open are settled by the full comparison.
constexpr qsizetype KeyedWeights = 48;

void settleTies(const Dictionary &d, const EntryId *bucket, Keyed *first, Keyed *last,
                TieScratch &s)
{
    const size_t n = size_t(last - first);
    s.ids.resize(n);
    for (size_t k = 0; k < n; ++k)
        s.ids[k] = bucket[first[k].pos];
    s.items.resize(n);
    s.keys.clear();
    const QByteArrayView firstWord = d.wordBytes(s.ids.front());
    bool alike = true;
    d.walkAhead(s.ids, [&](size_t k, EntryId id) {
        QByteArrayView word = d.wordBytes(id);
        alike = alike && word == firstWord;
        // Every word of the run weighs the same in the bytes the sort's keys hold, so the
        // full keys begin after them.
        const bool cut = word.size() > KeyedLength + KeyedWeights;
        const size_t at = s.keys.size();
        if (cut) {
            // The weights alone, without the 0 that would say the word ends there.
            const TurkishWeights &w = turkishWeights();
            for (qsizetype i = KeyedLength; i < KeyedLength + KeyedWeights; ++i)
                s.keys.push_back(char(w.primary[static_cast<unsigned char>(word[i])]));
        } else {
            appendTurkishSortKey(word, KeyedLength, s.keys);
        }
        s.items[k] = {at, s.keys.size() - at, first[k].pos, std::uint32_t(k), cut};
    });
    if (alike)
        return; // the sort left them in bucket order
    const char *keys = s.keys.data();
    std::sort(
        s.items.begin(), s.items.end(), [&](const TieScratch::Item &x, const TieScratch::Item &y) {
            const size_t common = std::min(x.length, y.length);
            int c = std::memcmp(keys + x.offset, keys + y.offset, common);
            if (c == 0) {
                if (x.cut || y.cut)
                    c = turkishCompare(d.wordBytes(bucket[x.pos]), d.wordBytes(bucket[y.pos]));
                else
                    c = x.length < y.length ? -1 : (x.length > y.length ? 1 : 0);
            }
            return c != 0 ? c < 0 : x.pos < y.pos;
        });
    s.order.assign(first, last);
    for (size_t k = 0; k < n; ++k)
        first[k] = s.order[s.items[k].index];
}

// What sorting one run of a bucket needs besides the ids, kept from one run to the next.
struct SortScratch
{
    std::vector<Keyed> keyed;
    std::vector<Keyed> radix;
    std::vector<EntryId> ids;
    TieScratch ties;
};

// Sorts count ids, given in bucket order, in place.
void sortRun(const Dictionary &d, EntryId *ids, size_t count, SortScratch &s)
{
    // One walk reads every word; the sort then moves small items only.
    s.ids.assign(ids, ids + count);
    auto &keyed = s.keyed;
    keyed.resize(count);
    d.walkAhead(s.ids.data(), count, [&](size_t k, EntryId id) {
        keyed[k] = keyedWord(d.wordBytes(id), std::uint32_t(k));
    });
    radixSort(keyed, s.radix);
    // Runs of the same packed key are put in order by the rest of the keys, which are at hand;
    // what ties on all of them and runs longer is settled by the words themselves.
    for (size_t i = 0; i < keyed.size();) {
        size_t j = i + 1;
        while (j < keyed.size() && keyed[j].key == keyed[i].key)
            ++j;
        const auto first = keyed.begin() + qsizetype(i), last = keyed.begin() + qsizetype(j);
        if (j - i > 1 && !std::is_sorted(first, last, tiedBefore))
            std::sort(first, last, tiedBefore);
        for (size_t k = i; k < j;) {
            size_t m = k + 1;
            bool longer = keyed[k].longer;
            for (; m < j && keyed[m].more == keyed[k].more; ++m)
                longer = longer || keyed[m].longer;
            if (longer && m - k > 1)
                settleTies(d, s.ids.data(), keyed.data() + k, keyed.data() + m, s.ties);
            k = m;
        }
        i = j;
    }
    for (size_t i = 0; i < count; ++i)
        ids[i] = s.ids[keyed[i].pos];
}

// Below this many entries a bucket is sorted in one run.
constexpr size_t SplitFrom = 4096;
// A run this long takes about a megabyte for its sort's keys.
constexpr std::uint32_t LargeRun = 16384;

} // namespace

std::vector<DictionaryIndex::Run> DictionaryIndex::deal(int letter)
{
    const std::vector<EntryId> &b = m_dictionary.bucket(letter);
    auto &s = m_views[size_t(letter - 1)].ids;
    std::vector<Run> runs;
    if (b.size() < SplitFrom) {
        s = b;
        if (s.size() > 1)
            runs.push_back({0, std::uint32_t(s.size())});
        return runs;
    }
    // The bucket is first dealt into runs by the weights of its words' second and third
    // characters, which the order compares first, in one walk in bucket order (for a file, the
    // order of its bytes); each run is then sorted on its own. The sort's keys are made for one
    // run at a time, a few hundredths of the bucket, so that sorting several buckets side by
    // side at start-up costs little more memory than their ids.
    constexpr size_t Leads = 1 << 16;
    std::vector<std::uint16_t> lead(b.size());
    std::vector<std::uint32_t> start(Leads + 1);
    m_dictionary.walkAhead(b, [&](size_t k, EntryId id) {
        unsigned char weights[2];
        leadingWeights(m_dictionary.wordBytes(id), 2, weights);
        lead[k] = std::uint16_t(weights[0] << 8 | weights[1]);
        ++start[size_t(lead[k]) + 1];
    });
    for (size_t i = 1; i <= Leads; ++i)
        start[i] += start[i - 1];
    s.resize(b.size());
    {
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (size_t k = 0; k < b.size(); ++k)
            s[next[lead[k]]++] = b[k];
    }
    lead = {};
    for (size_t i = 0; i < Leads; ++i)
        if (const std::uint32_t count = start[i + 1] - start[i]; count > 1)
            runs.push_back({start[i], count});
    return runs;
}

void DictionaryIndex::sortRuns(int letter, const Run *first, const Run *last)
{
    std::vector<EntryId> &s = m_views[size_t(letter - 1)].ids;
    SortScratch scratch;
    for (const Run *r = first; r != last; ++r)
        sortRun(m_dictionary, s.data() + r->first, r->count, scratch);
}

void DictionaryIndex::markBuilt(int letter)
{
    View &v = m_views[size_t(letter - 1)];
    v.built = true;
    v.seenChanges = m_dictionary.changeCount(letter);
}

void DictionaryIndex::build(int letter)
{
    const std::vector<Run> runs = deal(letter);
    sortRuns(letter, runs.data(), runs.data() + runs.size());
    markBuilt(letter);
}

const std::vector<EntryId> &DictionaryIndex::sorted(int letter)
{
    return view(letter).ids;
}

void DictionaryIndex::buildStale()
{
    std::vector<int> stale;
    qsizetype entries = 0;
    for (int letter = 1; letter <= Dictionary::BucketCount; ++letter) {
        const View &v = m_views[size_t(letter - 1)];
        if (!v.built || v.seenChanges != m_dictionary.changeCount(letter)) {
            stale.push_back(letter);
            entries += m_dictionary.bucketSize(letter);
        }
    }
    const unsigned workers = sideBySideThreads(stale.size(), entries, MaxStartUpSideBySide);
    if (workers < 2) {
        for (int letter : stale)
            build(letter);
        return;
    }
    // The largest first, so that no thread is left with a large bucket to deal at the end.
    std::sort(stale.begin(), stale.end(), [this](int a, int b) {
        return m_dictionary.bucketSize(a) > m_dictionary.bucketSize(b);
    });
    std::vector<std::vector<Run>> runs(stale.size());
    sideBySide(stale.size(), workers, [&](size_t i) { runs[i] = deal(stale[i]); });
    // The runs of every bucket are then sorted in parts of about the same size, so that the
    // largest bucket is not sorted on one thread while the others wait for it.
    struct Part
    {
        size_t bucket;
        size_t from, to; // runs of that bucket
        bool large;      // holds a run whose sort's keys take a megabyte or so
    };
    const size_t partEntries = std::max<size_t>(SplitFrom, size_t(entries) / (workers * 8));
    std::vector<Part> parts;
    for (size_t i = 0; i < runs.size(); ++i) {
        size_t from = 0, held = 0;
        bool large = false;
        for (size_t k = 0; k < runs[i].size(); ++k) {
            held += runs[i][k].count;
            large = large || runs[i][k].count >= LargeRun;
            if (held >= partEntries) {
                parts.push_back({i, from, k + 1, large});
                from = k + 1;
                held = 0;
                large = false;
            }
        }
        if (from < runs[i].size())
            parts.push_back({i, from, runs[i].size(), large});
    }
    // Parts with a large run are sorted no more at once than a walk of the store takes threads,
    // so that the sort's keys take no more memory than when each bucket was sorted whole; the
    // others fill the threads left.
    std::counting_semaphore<MaxStartUpSideBySide> largeSlots(MaxSideBySide);
    sideBySide(parts.size(), workers, [&](size_t p) {
        const Part &part = parts[p];
        const std::vector<Run> &r = runs[part.bucket];
        if (part.large)
            largeSlots.acquire();
        const auto release = qScopeGuard([&] {
            if (part.large)
                largeSlots.release();
        });
        sortRuns(stale[part.bucket], r.data() + part.from, r.data() + part.to);
    });
    // A view is built once every part of it is sorted; when a part failed, none is, and each
    // is sorted again when next asked for.
    for (int letter : stale)
        markBuilt(letter);
}

std::vector<EntryId> DictionaryIndex::all()
{
    // Sorting the buckets is most of the work of listing every word, and each bucket is
    // sorted on its own: those not sorted yet are sorted side by side first.
    buildStale();
    // The buckets' sorted views follow one another in the list's order: every word of a bucket
    // begins with its letter, and the letters come in alphabetical order.
    std::vector<EntryId> ids;
    ids.reserve(size_t(m_dictionary.TOPLAM()));
    for (int letter = 1; letter <= Dictionary::BucketCount; ++letter) {
        const std::vector<EntryId> &s = sorted(letter);
        ids.insert(ids.end(), s.begin(), s.end());
    }
    return ids;
}

void DictionaryIndex::entriesOfWord(int letter, QByteArrayView word, std::vector<EntryId> &out)
{
    out.clear();
    // Equal words stand together: the sorted view gives them without reading every word of the
    // bucket, which at a million entries means a hundred thousand reads all over memory.
    const View &v = view(letter);
    const auto [first, last] = runOfWord(m_dictionary, v.ids, word);
    m_dictionary.walkAhead(v.ids.data() + first, last - first, [&](size_t, EntryId id) {
        if (m_dictionary.wordBytes(id) == word)
            out.push_back(id);
    });
    if (out.size() < 2)
        return;
    // The view keeps equal words in bucket order only until an entry is put back in the
    // middle of its bucket (an undo): the bucket's own order is taken from the bucket, whose
    // ids alone are read, one after another. An id is where its line begins in the held bytes,
    // so a bit an id would take one for every byte between the first match and the last: a bit
    // for each cell of CellBytes of them tells nearly every other id apart, and an id in a
    // marked cell is looked for among the matches, since other lines may begin there too.
    std::vector<EntryId> matched = std::move(out);
    std::sort(matched.begin(), matched.end());
    const EntryId lowest = matched.front(), highest = matched.back();
    const auto cellOf = [lowest](EntryId id) { return size_t(id - lowest) / CellBytes; };
    std::vector<std::uint64_t> marked(cellOf(highest) / 64 + 1);
    for (EntryId id : matched)
        marked[cellOf(id) / 64] |= std::uint64_t(1) << (cellOf(id) % 64);
    out.clear();
    out.reserve(matched.size());
    for (EntryId id : m_dictionary.bucket(letter)) {
        if (id < lowest || id > highest || !(marked[cellOf(id) / 64] >> (cellOf(id) % 64) & 1))
            continue;
        if (std::binary_search(matched.begin(), matched.end(), id))
            out.push_back(id);
    }
}

void DictionaryIndex::prefixSearch(QStringView prefix, std::vector<EntryId> &out)
{
    out.clear();
    const int letter = letterPosition(prefix);
    if (letter == 0)
        return;
    QByteArray bytes;
    if (!cp1254::encode(prefix, bytes))
        return;
    const View &v = view(letter);
    const auto &s = v.ids;
    const qsizetype n = bytes.size();
    if (n == 1) {
        out = s; // every word of the bucket begins with its letter
        return;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const TurkishWeights &w = turkishWeights();
    const auto &shared = sharedWeight();

    // Words whose primary weights begin with the prefix's stand together in the sorted
    // bucket; the exact matches are among them.
    const qsizetype ranks = std::min<qsizetype>(n - 1, RunWeights);
    unsigned char weights[RunWeights];
    bool ties = false;
    for (qsizetype i = 1; i <= ranks; ++i) {
        weights[i - 1] = w.primary[p[i]];
        ties = ties || shared[p[i]];
    }
    const auto [first, last] = weightRange(m_dictionary, s, 0, s.size(), weights, ranks);
    const auto from = s.begin() + qsizetype(first);
    if (n <= RunWeights + 1 && !ties) {
        // Every byte of the prefix is the only one with its weight: the run is the answer.
        out.assign(from, s.begin() + qsizetype(last));
        return;
    }
    // The words of the run lie all over memory: the walk asks for them a few ahead.
    out.reserve(last - first);
    if (n <= RunWeights + 1) {
        // Every word of the run weighs as the prefix in each of its characters, so it is at
        // least as long, and its bytes can differ only where the prefix's byte shares its
        // weight (A and Â): only those bytes, and the first, are looked at.
        std::array<qsizetype, RunWeights + 1> tied{};
        size_t count = 0;
        tied[count++] = 0;
        for (qsizetype i = 1; i < n; ++i)
            if (shared[p[i]])
                tied[count++] = i;
        m_dictionary.walkAhead(s.data() + first, last - first, [&](size_t, EntryId id) {
            const char *word = m_dictionary.lineStart(id);
            for (size_t k = 0; k < count; ++k)
                if (static_cast<unsigned char>(word[tied[k]]) != p[tied[k]])
                    return;
            out.push_back(id);
        });
        return;
    }
    m_dictionary.walkAhead(s.data() + first, last - first, [&](size_t, EntryId id) {
        const QByteArrayView word = m_dictionary.wordBytes(id);
        if (word.size() >= n && std::memcmp(word.data(), p, size_t(n)) == 0)
            out.push_back(id);
    });
}

void DictionaryIndex::plainPrefixSearch(QStringView prefix, std::vector<EntryId> &out)
{
    out.clear();
    QByteArray plain;
    if (prefix.isEmpty() || !cp1254::encode(prefix, plain))
        return;
    const auto &made = plainLetterBytes();
    for (char &c : plain)
        c = char(made[static_cast<unsigned char>(c)]);
    // A plain first letter stands for itself and its Turkish letter (C for C and Ç): their
    // buckets follow one another in the list's order, the plain one first.
    for (int letter = 1; letter <= Dictionary::BucketCount; ++letter) {
        const int byte = cp1254::fromUnicode(ALFABE[size_t(letter - 1)]);
        if (made[size_t(byte)] == static_cast<unsigned char>(plain.front()))
            plainPrefixInBucket(letter, plain, out);
    }
}

void DictionaryIndex::plainPrefixInBucket(int letter, QByteArrayView plain,
                                          std::vector<EntryId> &out)
{
    const View &v = view(letter);
    const qsizetype n = plain.size();
    if (n == 1) {
        out.insert(out.end(), v.ids.begin(), v.ids.end());
        return;
    }
    const TurkishWeights &w = turkishWeights();
    const auto &made = plainLetterBytes();
    const auto *p = reinterpret_cast<const unsigned char *>(plain.data());
    // The weights each of characters 2 to 9 may have: those of the bytes made plain into it
    // (U and Ü for U, A alone for A), lowest first. A plain letter and its Turkish one weigh
    // differently, so the words of each choice stand together in the sorted bucket, and the
    // choices taken lowest first give the runs in the list's order.
    const qsizetype ranks = std::min<qsizetype>(n - 1, RunWeights);
    std::array<std::vector<std::uint64_t>, RunWeights> weights;
    for (qsizetype i = 1; i <= ranks; ++i) {
        auto &choice = weights[size_t(i - 1)];
        for (int b = 0; b < 256; ++b)
            if (made[size_t(b)] == p[i])
                choice.push_back(w.primary[size_t(b)]);
        std::sort(choice.begin(), choice.end());
        choice.erase(std::unique(choice.begin(), choice.end()), choice.end());
    }
    std::vector<std::pair<size_t, size_t>> runs;
    unsigned char chosen[RunWeights];
    // Each choice narrows its parent's run by halving; a choice no word takes ends there, so
    // the walk costs the choices the dictionary holds, not all of them.
    auto descend = [&](auto &self, qsizetype depth, size_t first, size_t last) -> void {
        if (depth > ranks) {
            runs.emplace_back(first, last);
            return;
        }
        for (std::uint64_t weight : weights[size_t(depth - 1)]) {
            chosen[depth - 1] = static_cast<unsigned char>(weight);
            const auto [from, to] = weightRange(m_dictionary, v.ids, first, last, chosen, depth);
            if (from != to)
                self(self, depth + 1, from, to);
        }
    };
    descend(descend, 1, 0, v.ids.size());
    // The runs hold the words whose weights agree; those whose bytes, made plain, begin with
    // the prefix are the answer (A and Â weigh the same, yet Â stays Â).
    auto matches = [&](QByteArrayView word) {
        if (word.size() < n)
            return false;
        for (qsizetype i = 1; i < n; ++i)
            if (made[static_cast<unsigned char>(word[i])] != p[i])
                return false;
        return true;
    };
    for (const auto &[first, last] : runs)
        m_dictionary.walkAhead(v.ids.data() + first, last - first, [&](size_t, EntryId id) {
            if (matches(m_dictionary.wordBytes(id)))
                out.push_back(id);
        });
}

void DictionaryIndex::contentSearch(QStringView needle, std::vector<EntryId> &out, Letters letters)
{
    out.clear();
    const FoldedNeedle search(needle, letters);
    if (!search.canMatch())
        return;
    if (search.isEmpty()) {
        out = all();
        return;
    }
    // The needle holds no line end, so a match never crosses one, and each match is given
    // to the line it lies in. Only lines of the buckets count: the walk of the sorted views
    // at the end leaves out lines kept aside and lines removed.
    // The runs of held lines cut into pieces of whole lines, searched side by side when there
    // are many; each piece keeps the start of its run, where the lines' ids are counted from.
    struct Piece
    {
        const Dictionary::Run *run;
        std::uint32_t from;
        std::uint32_t to;
    };
    constexpr std::uint32_t PieceBytes = 1 << 20;
    std::vector<Piece> pieces;
    for (const Dictionary::Run &run : m_dictionary.runs()) {
        std::uint32_t from = 0;
        while (from < run.size) {
            std::uint32_t to = run.size;
            if (run.size - from > PieceBytes) {
                // Cut just after a line end, so that no line is split between two pieces.
                const char *p = run.data + from + PieceBytes;
                const char *const end = run.data + run.size;
                while (p < end && *p != '\r' && *p != '\n')
                    ++p;
                to = p < end ? std::uint32_t(p + 1 - run.data) : run.size;
            }
            pieces.push_back({&run, from, to});
            from = to;
        }
    }
    std::vector<std::vector<EntryId>> found(pieces.size());
    std::vector<std::vector<EntryId>> crowdedFound(pieces.size());
    const auto searchPiece = [&](size_t i) {
        const Piece &piece = pieces[i];
        const char *const start = piece.run->data;
        std::vector<EntryId> &matched = found[i];
        // Whether another line begins in the cell of held bytes where the line at p does
        // (cells never cross a run, which begins where a slot does).
        const auto crowded = [&](const char *p, EntryId id) {
            const char *const runEnd = start + piece.run->size;
            const char *q = std::max(start, p - (id & (CellBytes - 1)));
            const char *const to = std::min(runEnd, q + CellBytes);
            for (; q < to; ++q)
                if (q != p && *q != '\r' && *q != '\n' &&
                    (q == start || q[-1] == '\r' || q[-1] == '\n'))
                    return true;
            return false;
        };
        const auto *from = reinterpret_cast<const unsigned char *>(start + piece.from);
        const auto *const end = reinterpret_cast<const unsigned char *>(start + piece.to);
        while (from < end) {
            const unsigned char *hit = search.find(from, end);
            if (!hit)
                break;
            // A match never begins in the line ends between lines, so its line begins just
            // after the last line end before it, or where the piece does.
            const char *line = reinterpret_cast<const char *>(hit);
            while (line > start + piece.from && line[-1] != '\r' && line[-1] != '\n')
                --line;
            const EntryId id = piece.run->offset + std::uint32_t(line - start);
            matched.push_back(id);
            if (crowded(line, id))
                crowdedFound[i].push_back(id);
            const QByteArrayView bytes = m_dictionary.lineBytes(id);
            from = reinterpret_cast<const unsigned char *>(bytes.data() + bytes.size());
        }
    };
    sideBySide(pieces.size(), sideBySideThreads(pieces.size(), m_dictionary.recordCount()),
               searchPiece);
    // The pieces are in the order of the ids, and so are the matches of each.
    const auto joined = [](const std::vector<std::vector<EntryId>> &parts) {
        std::vector<EntryId> all;
        size_t total = 0;
        for (const std::vector<EntryId> &f : parts)
            total += f.size();
        all.reserve(total);
        for (const std::vector<EntryId> &f : parts)
            all.insert(all.end(), f.begin(), f.end());
        return all;
    };
    const std::vector<EntryId> matched = joined(found);
    found = {};
    listInOrder(matched, joined(crowdedFound), out);
}

void DictionaryIndex::listInOrder(const std::vector<EntryId> &ids,
                                  const std::vector<EntryId> &crowded, std::vector<EntryId> &out)
{
    // A lookup of one entry halves its view, reading a word at each step from all over memory;
    // a walk of every view reads ids one after another. Past a few hundred lookups a walk is
    // cheaper.
    if (!ids.empty() && ids.size() * 512 > size_t(m_dictionary.TOPLAM())) {
        // Many: one walk of the sorted views picks them out. Each cell of held bytes that a
        // wanted line begins in is marked; an id in a marked cell is that line, unless other
        // lines begin there too, and then it is looked for among the wanted ids.
        const EntryId last = ids.back();
        const auto cellOf = [](EntryId id) { return size_t(id) / CellBytes; };
        std::vector<std::uint64_t> marked(cellOf(last) / 64 + 1);
        std::vector<std::uint64_t> shared(crowded.empty() ? 0 : marked.size());
        for (EntryId id : ids)
            marked[cellOf(id) / 64] |= std::uint64_t(1) << (cellOf(id) % 64);
        for (EntryId id : crowded)
            shared[cellOf(id) / 64] |= std::uint64_t(1) << (cellOf(id) % 64);
        const auto wanted = [&](EntryId id) {
            const size_t cell = cellOf(id);
            if (id > last || !(marked[cell / 64] >> (cell % 64) & 1))
                return false;
            return shared.empty() || !(shared[cell / 64] >> (cell % 64) & 1) ||
                   std::binary_search(ids.begin(), ids.end(), id);
        };
        for (int letter = 1; letter <= Dictionary::BucketCount; ++letter)
            for (EntryId id : sorted(letter))
                if (wanted(id))
                    out.push_back(id);
        return;
    }
    // Few: each is looked up in the sorted view of its letter by its word.
    std::vector<std::pair<std::uint64_t, EntryId>> placed; // letter and position, then id
    for (EntryId id : ids) {
        const QByteArrayView word = m_dictionary.wordBytes(id);
        const int letter =
            word.isEmpty() ? 0 : letterPositionOfByte(static_cast<unsigned char>(word.front()));
        if (letter == 0)
            continue; // kept aside
        const View &v = view(letter);
        const auto &s = v.ids;
        const auto [first, last] = runOfWord(m_dictionary, s, word);
        const auto end = s.begin() + qsizetype(last);
        const auto it = std::find(s.begin() + qsizetype(first), end, id);
        if (it != end) // otherwise removed from its bucket
            placed.push_back({(std::uint64_t(letter) << 32) | std::uint64_t(it - s.begin()), id});
    }
    std::sort(placed.begin(), placed.end());
    for (const auto &p : placed)
        out.push_back(p.second);
}

} // namespace tevran
