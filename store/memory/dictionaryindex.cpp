// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// The sorted views of the buckets and the two searches.
#include "dictionaryindex.h"

#include "alfabe.h"
#include "cp1254.h"
#include "foldsearch.h"
#include "sidebyside.h"
#include "turkishorder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace tevran {

namespace {

// Every word of a bucket begins with the bucket's letter, so a word's sort key packs the
// primary weights of characters 2 to 9 (0 past the end, so the length of a short word is in
// it too) and their circumflex marks. That is the whole order for words of up to nine
// characters; words that tie on the key and hold more are settled with the full comparison.
// A word that comes before another never has a greater key.
struct WordKey
{
    std::uint64_t key;
    std::uint8_t marks;
};

WordKey wordKey(QByteArrayView word)
{
    const TurkishWeights &w = turkishWeights();
    const auto *p = reinterpret_cast<const unsigned char *>(word.data());
    const std::uint32_t n = std::uint32_t(std::min<qsizetype>(word.size(), 9));
    std::uint64_t key = 0;
    unsigned marks = 0;
    for (std::uint32_t i = 1; i < n; ++i) {
        key = (key << 8) | w.primary[p[i]];
        marks = (marks << 1) | w.secondary[p[i]];
    }
    const std::uint32_t used = n > 0 ? n - 1 : 0;
    // A shift by the whole width is undefined; a word of one letter keeps the key 0.
    if (used > 0 && used < 8) {
        key <<= 8 * (8 - used);
        marks <<= (8 - used);
    }
    return {key, std::uint8_t(marks)};
}

// The first eight bytes of a word, zeros past its end, as one number; compared only for
// equality, under a mask from headMask.
std::uint64_t wordHead(QByteArrayView word)
{
    std::uint64_t head = 0;
    if (!word.isEmpty())
        std::memcpy(&head, word.data(), size_t(std::min<qsizetype>(word.size(), 8)));
    return head;
}

// The bits of a head that hold its first n bytes.
std::uint64_t headMask(qsizetype n)
{
    unsigned char bytes[8] = {};
    std::memset(bytes, 0xFF, size_t(std::min<qsizetype>(n, 8)));
    std::uint64_t mask;
    std::memcpy(&mask, bytes, 8);
    return mask;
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

// The run of positions of a sorted view whose keys lie in [low, high].
std::pair<size_t, size_t> keyRange(const std::vector<std::uint64_t> &keys, std::uint64_t low,
                                   std::uint64_t high)
{
    const auto first = std::lower_bound(keys.begin(), keys.end(), low);
    const auto last = std::upper_bound(first, keys.end(), high);
    return {size_t(first - keys.begin()), size_t(last - keys.begin())};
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
    const std::uint64_t key = wordKey(w).key;
    // Only the words with the same key need the full comparison; it goes after every equal
    // word, as the bucket has it.
    const auto [first, last] = keyRange(v.keys, key, key);
    const auto it =
        std::upper_bound(v.ids.begin() + qsizetype(first), v.ids.begin() + qsizetype(last), w,
                         [this](QByteArrayView word, EntryId e) {
                             return turkishCompare(word, m_dictionary.wordBytes(e)) < 0;
                         });
    const qsizetype at = it - v.ids.begin();
    v.ids.insert(it, id);
    v.keys.insert(v.keys.begin() + at, key);
    v.heads.insert(v.heads.begin() + at, wordHead(w));
}

bool DictionaryIndex::take(View &v, EntryId id)
{
    const std::uint64_t key = wordKey(m_dictionary.wordBytes(id)).key;
    const auto [first, last] = keyRange(v.keys, key, key);
    const auto end = v.ids.begin() + qsizetype(last);
    const auto it = std::find(v.ids.begin() + qsizetype(first), end, id);
    if (it == end)
        return false;
    const qsizetype at = it - v.ids.begin();
    v.ids.erase(it);
    v.keys.erase(v.keys.begin() + at);
    v.heads.erase(v.heads.begin() + at);
    return true;
}

void DictionaryIndex::clear()
{
    m_views = {};
    m_stretches.clear();
    m_stretched = 0;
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
void radixSort(std::vector<Keyed> &items)
{
    if (items.size() < 256) {
        std::stable_sort(items.begin(), items.end(),
                         [](const Keyed &x, const Keyed &y) { return x.key < y.key; });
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
    std::vector<Keyed> scratch(items.size());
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

void settleTies(const Dictionary &d, const std::vector<EntryId> &bucket, Keyed *first, Keyed *last,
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

} // namespace

void DictionaryIndex::build(int letter)
{
    const std::vector<EntryId> &b = m_dictionary.bucket(letter);
    View &v = m_views[size_t(letter - 1)];
    auto &s = v.ids;
    auto &keys = v.keys;
    auto &heads = v.heads;
    // One walk of the bucket in its order (for a file, the order of its bytes) reads every
    // word; the sort then moves small items only.
    std::vector<Keyed> keyed(b.size());
    m_dictionary.walkAhead(b, [&](size_t k, EntryId id) {
        keyed[k] = keyedWord(m_dictionary.wordBytes(id), std::uint32_t(k));
    });
    radixSort(keyed);
    // Runs of the same packed key are put in order by the rest of the keys, which are at hand;
    // what ties on all of them and runs longer is settled by the words themselves.
    TieScratch scratch;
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
                settleTies(m_dictionary, b, keyed.data() + k, keyed.data() + m, scratch);
            k = m;
        }
        i = j;
    }
    s.resize(keyed.size());
    keys.resize(keyed.size());
    heads.resize(keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i) {
        s[i] = b[keyed[i].pos];
        keys[i] = keyed[i].key;
    }
    // The heads are read again rather than kept through the sort: several buckets are sorted
    // at once, and memory at start-up is what the file takes and little more.
    m_dictionary.walkAhead(
        s, [&](size_t i, EntryId id) { heads[i] = wordHead(m_dictionary.wordBytes(id)); });
    v.built = true;
    v.seenChanges = m_dictionary.changeCount(letter);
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
    const unsigned workers = sideBySideThreads(stale.size(), entries);
    if (workers < 2) {
        for (int letter : stale)
            build(letter);
        return;
    }
    // The largest first, so that no thread is left with a large bucket at the end. A bucket
    // whose build failed stays unbuilt and is sorted again when next asked for.
    std::sort(stale.begin(), stale.end(), [this](int a, int b) {
        return m_dictionary.bucketSize(a) > m_dictionary.bucketSize(b);
    });
    sideBySide(stale.size(), workers, [&](size_t i) { build(stale[i]); });
}

std::vector<EntryId> DictionaryIndex::all()
{
    std::vector<EntryId> ids;
    all(ids);
    return ids;
}

void DictionaryIndex::all(std::vector<EntryId> &ids)
{
    // Sorting the buckets is most of the work of listing every word, and each bucket is
    // sorted on its own: those not sorted yet are sorted side by side first.
    buildStale();
    // The buckets' sorted views follow one another in the list's order: every word of a bucket
    // begins with its letter, and the letters come in alphabetical order.
    ids.clear();
    ids.reserve(size_t(m_dictionary.TOPLAM()));
    for (int letter = 1; letter <= Dictionary::BucketCount; ++letter) {
        const std::vector<EntryId> &s = sorted(letter);
        ids.insert(ids.end(), s.begin(), s.end());
    }
}

void DictionaryIndex::entriesOfWord(int letter, QByteArrayView word, std::vector<EntryId> &out)
{
    out.clear();
    // Equal words share a key: the sorted view gives them without reading every word of the
    // bucket, which at a million entries means a hundred thousand reads all over memory.
    const View &v = view(letter);
    const std::uint64_t key = wordKey(word).key;
    const auto [first, last] = keyRange(v.keys, key, key);
    EntryId highest = 0;
    for (size_t i = first; i < last; ++i) {
        if (m_dictionary.wordBytes(v.ids[i]) == word) {
            out.push_back(v.ids[i]);
            highest = std::max(highest, v.ids[i]);
        }
    }
    if (out.size() < 2)
        return;
    // The view keeps equal words in bucket order only until an entry is put back in the
    // middle of its bucket (an undo): the bucket's own order is taken from the bucket, whose
    // ids alone are read, one after another.
    std::vector<bool> wanted(size_t(highest) + 1);
    for (EntryId id : out)
        wanted[id] = true;
    out.clear();
    for (EntryId id : m_dictionary.bucket(letter))
        if (id <= highest && wanted[id])
            out.push_back(id);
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
    const auto &keys = v.keys;
    const auto &heads = v.heads;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const TurkishWeights &w = turkishWeights();
    const auto &shared = sharedWeight();

    // Words whose primary weights begin with the prefix's stand together in the sorted
    // bucket, and their keys form one run; the exact matches are among them.
    const qsizetype ranks = std::min<qsizetype>(n - 1, 8);
    std::uint64_t low = 0;
    bool ties = false;
    for (qsizetype i = 1; i <= ranks; ++i) {
        low = (low << 8) | w.primary[p[i]];
        ties = ties || shared[p[i]];
    }
    std::uint64_t rest = 0; // the bits of the characters the prefix leaves open
    if (ranks < 8) {
        low <<= 8 * (8 - ranks);
        rest = (std::uint64_t(1) << (8 * (8 - ranks))) - 1;
    }
    const auto [first, last] = keyRange(keys, low, low | rest);
    const auto from = s.begin() + qsizetype(first);
    if (n <= 9 && !ties) {
        // Every byte of the prefix is the only one with its weight: the run is the answer.
        out.assign(from, s.begin() + qsizetype(last));
        return;
    }
    const std::uint64_t mask = headMask(n);
    const std::uint64_t head = wordHead(QByteArrayView(bytes)) & mask;
    auto matches = [&](size_t k) {
        if ((heads[k] & mask) != head)
            return false;
        if (n <= 8)
            return true;
        const QByteArrayView word = m_dictionary.wordBytes(s[k]);
        return word.size() >= n && std::memcmp(word.data(), p, size_t(n)) == 0;
    };
    out.reserve(last - first);
    for (size_t k = first; k < last;) {
        if (!matches(k)) {
            ++k;
            continue;
        }
        size_t end = k + 1;
        while (end < last && matches(end))
            ++end;
        out.insert(out.end(), s.begin() + qsizetype(k), s.begin() + qsizetype(end));
        k = end;
    }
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
    const qsizetype ranks = std::min<qsizetype>(n - 1, 8);
    std::array<std::vector<std::uint64_t>, 8> weights;
    for (qsizetype i = 1; i <= ranks; ++i) {
        auto &choice = weights[size_t(i - 1)];
        for (int b = 0; b < 256; ++b)
            if (made[size_t(b)] == p[i])
                choice.push_back(w.primary[size_t(b)]);
        std::sort(choice.begin(), choice.end());
        choice.erase(std::unique(choice.begin(), choice.end()), choice.end());
    }
    const auto &keys = v.keys;
    std::vector<std::pair<size_t, size_t>> runs;
    // Each choice narrows its parent's run by halving; a choice no word takes ends there, so
    // the walk costs the choices the dictionary holds, not all of them.
    auto descend = [&](auto &self, qsizetype depth, std::uint64_t low, size_t first,
                       size_t last) -> void {
        if (depth > ranks) {
            runs.emplace_back(first, last);
            return;
        }
        const int shift = 8 * (8 - int(depth));
        const std::uint64_t rest = shift > 0 ? (std::uint64_t(1) << shift) - 1 : 0;
        for (std::uint64_t weight : weights[size_t(depth - 1)]) {
            const std::uint64_t key = low | (weight << shift);
            const auto from = std::lower_bound(keys.begin() + qsizetype(first),
                                               keys.begin() + qsizetype(last), key);
            const auto to = std::upper_bound(from, keys.begin() + qsizetype(last), key | rest);
            if (from != to)
                self(self, depth + 1, key, size_t(from - keys.begin()), size_t(to - keys.begin()));
        }
    };
    descend(descend, 1, 0, 0, keys.size());
    // The runs hold the words whose weights agree; those whose bytes, made plain, begin with
    // the prefix are the answer (A and Â weigh the same, yet Â stays Â).
    const auto &heads = v.heads;
    auto matches = [&](size_t k) {
        if (n <= 8) {
            unsigned char head[8];
            std::memcpy(head, &heads[k], 8);
            for (qsizetype i = 1; i < n; ++i)
                if (made[head[i]] != p[i])
                    return false;
            return true;
        }
        const QByteArrayView word = m_dictionary.wordBytes(v.ids[k]);
        if (word.size() < n)
            return false;
        for (qsizetype i = 1; i < n; ++i)
            if (made[static_cast<unsigned char>(word[i])] != p[i])
                return false;
        return true;
    };
    for (const auto &[first, last] : runs)
        for (size_t k = first; k < last; ++k)
            if (matches(k))
                out.push_back(v.ids[k]);
}

void DictionaryIndex::extendStretches()
{
    const EntryId count = m_dictionary.recordCount();
    auto base = [this](EntryId id) {
        return reinterpret_cast<const unsigned char *>(m_dictionary.lineBytes(id).data());
    };
    // True when the next record's line starts after nothing but line ends.
    auto follows = [&](EntryId previous, EntryId next) {
        const unsigned char *end = base(previous) + m_dictionary.lineBytes(previous).size();
        const unsigned char *start = base(next);
        if (start < end || start - end > 8)
            return false;
        for (const unsigned char *q = end; q < start; ++q)
            if (*q != '\r' && *q != '\n')
                return false;
        return true;
    };
    for (EntryId id = m_stretched; id < count; ++id) {
        if (!m_stretches.empty() && m_stretches.back().last + 1 == id &&
            follows(m_stretches.back().last, id))
            m_stretches.back().last = id;
        else
            m_stretches.push_back({id, id});
    }
    m_stretched = count;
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
    extendStretches();
    // The stretches cut into pieces of whole lines, searched side by side when there are many.
    struct Piece
    {
        EntryId first;
        EntryId last;
    };
    constexpr EntryId PieceLines = 16384;
    std::vector<Piece> pieces;
    for (const Stretch &stretch : m_stretches)
        for (EntryId a = stretch.first;; a += PieceLines) {
            const EntryId b = stretch.last - a < PieceLines ? stretch.last : a + PieceLines - 1;
            pieces.push_back({a, b});
            if (b == stretch.last)
                break;
        }
    auto lineEnd = [this](EntryId id) {
        const QByteArrayView line = m_dictionary.lineBytes(id);
        return reinterpret_cast<const unsigned char *>(line.data()) + line.size();
    };
    std::vector<std::vector<EntryId>> found(pieces.size());
    const auto searchPiece = [&](size_t i) {
        const Piece &piece = pieces[i];
        std::vector<EntryId> &matched = found[i];
        const unsigned char *from =
            reinterpret_cast<const unsigned char *>(m_dictionary.lineBytes(piece.first).data());
        const unsigned char *const end = lineEnd(piece.last);
        EntryId id = piece.first;
        while (from < end) {
            const unsigned char *hit = search.find(from, end);
            if (!hit)
                break;
            // The first line of the piece that ends at or after the match's end.
            const unsigned char *const hitEnd = hit + search.size();
            EntryId low = id, high = piece.last;
            while (low < high) {
                const EntryId mid = low + (high - low) / 2;
                if (lineEnd(mid) < hitEnd)
                    low = mid + 1;
                else
                    high = mid;
            }
            id = low;
            matched.push_back(id);
            from = lineEnd(id); // the rest of this line adds nothing
        }
    };
    sideBySide(pieces.size(), sideBySideThreads(pieces.size(), m_dictionary.recordCount()),
               searchPiece);
    std::vector<EntryId> matched;
    size_t total = 0;
    for (const std::vector<EntryId> &f : found)
        total += f.size();
    matched.reserve(total);
    for (const std::vector<EntryId> &f : found)
        matched.insert(matched.end(), f.begin(), f.end());
    listInOrder(matched, out);
}

void DictionaryIndex::listInOrder(const std::vector<EntryId> &ids, std::vector<EntryId> &out)
{
    if (ids.size() * 64 > size_t(m_dictionary.TOPLAM())) {
        // Many: one walk of the sorted views picks them out.
        std::vector<bool> wanted(m_dictionary.recordCount());
        for (EntryId id : ids)
            wanted[id] = true;
        for (int letter = 1; letter <= Dictionary::BucketCount; ++letter)
            for (EntryId id : sorted(letter))
                if (wanted[id])
                    out.push_back(id);
        return;
    }
    // Few: each is looked up in the sorted view of its letter by its key.
    std::vector<std::pair<std::uint64_t, EntryId>> placed; // letter and position, then id
    for (EntryId id : ids) {
        const QByteArrayView word = m_dictionary.wordBytes(id);
        const int letter =
            word.isEmpty() ? 0 : letterPositionOfByte(static_cast<unsigned char>(word.front()));
        if (letter == 0)
            continue; // kept aside
        const View &v = view(letter);
        const auto &s = v.ids;
        const std::uint64_t key = wordKey(word).key;
        const auto [first, last] = keyRange(v.keys, key, key);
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
