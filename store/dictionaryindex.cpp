// The sorted views of the buckets and the two searches.
#include "alfabe.h"
#include "cp1254.h"
#include "dictionary.h"
#include "foldsearch.h"
#include "turkishorder.h"

#include <algorithm>
#include <cstring>

namespace tevran {

void Dictionary::placeInSorted(int letter, EntryId id) const
{
    auto &s = m_sorted[size_t(letter - 1)];
    const QByteArrayView w = wordBytes(id);
    // After every equal word, as the bucket has it.
    const auto it = std::upper_bound(s.begin(), s.end(), w, [this](QByteArrayView key, EntryId e) {
        return turkishCompare(key, wordBytes(e)) < 0;
    });
    s.insert(it, id);
}

namespace {

struct Keyed
{
    std::uint64_t key;
    EntryId id;
    std::uint8_t marks;
    bool longer;
};

// A stable sort on (key, marks): one counting pass per byte that differs between the
// entries, least significant first, so entries that tie keep the order they came in.
void radixSort(std::vector<Keyed> &items)
{
    if (items.size() < 256) {
        std::stable_sort(items.begin(), items.end(), [](const Keyed &x, const Keyed &y) {
            return x.key != y.key ? x.key < y.key : x.marks < y.marks;
        });
        return;
    }
    std::vector<Keyed> scratch(items.size());
    auto digit = [](const Keyed &k, int pass) -> unsigned {
        return pass == 0 ? k.marks : unsigned(k.key >> (8 * (pass - 1))) & 0xFF;
    };
    for (int pass = 0; pass <= 8; ++pass) {
        std::array<size_t, 257> count{};
        for (const Keyed &k : items)
            ++count[digit(k, pass) + 1];
        if (count[digit(items.front(), pass) + 1] == items.size())
            continue; // every entry has the same byte here
        for (int i = 0; i < 256; ++i)
            count[i + 1] += count[i];
        for (const Keyed &k : items)
            scratch[count[digit(k, pass)]++] = k;
        items.swap(scratch);
    }
}

} // namespace

void Dictionary::buildSorted(int letter) const
{
    const auto &b = m_buckets[size_t(letter - 1)];
    auto &s = m_sorted[size_t(letter - 1)];
    const TurkishWeights &w = turkishWeights();
    // Every word of a bucket begins with the bucket's letter, so the key packs the primary
    // weights of characters 2 to 9 (0 past the end, so the length of a short word is in it
    // too) and their circumflex marks. That is the whole order for words of up to nine
    // characters; runs of equal keys holding a longer word are settled with the full
    // comparison. Equal words keep their bucket order, which is the order of their ids.
    std::vector<Keyed> keyed(b.size());
    for (size_t k = 0; k < b.size(); ++k) {
        const Record &r = m_records[b[k]];
        const auto *p = reinterpret_cast<const unsigned char *>(r.data);
        const std::uint32_t n = std::min<std::uint32_t>(r.wordLength, 9);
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
        keyed[k] = {key, b[k], std::uint8_t(marks), r.wordLength > 9};
    }
    radixSort(keyed);
    s.resize(keyed.size());
    for (size_t i = 0; i < keyed.size();) {
        size_t j = i;
        bool longer = false;
        for (; j < keyed.size() && keyed[j].key == keyed[i].key; ++j) {
            s[j] = keyed[j].id;
            longer = longer || keyed[j].longer;
        }
        if (longer && j - i > 1)
            std::sort(s.begin() + qsizetype(i), s.begin() + qsizetype(j),
                      [this](EntryId x, EntryId y) {
                          const int c = turkishCompare(wordBytes(x), wordBytes(y));
                          return c != 0 ? c < 0 : x < y;
                      });
        i = j;
    }
    m_sortedValid[letter - 1] = true;
}

const std::vector<EntryId> &Dictionary::sorted(int letter) const
{
    if (!m_sortedValid[letter - 1])
        buildSorted(letter);
    return m_sorted[size_t(letter - 1)];
}

const std::vector<EntryId> &Dictionary::keptAside() const
{
    return m_keptAside;
}

void Dictionary::prefixSearch(QStringView prefix, std::vector<EntryId> &out) const
{
    out.clear();
    const int letter = letterPosition(prefix);
    if (letter == 0)
        return;
    QByteArray bytes;
    if (!cp1254::encode(prefix, bytes))
        return;
    const qsizetype n = bytes.size();
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const TurkishWeights &w = turkishWeights();
    // Words whose primary weights begin with the prefix's stand together in the sorted
    // bucket; the exact matches are among them.
    auto order = [&](EntryId id) {
        const Record &r = m_records[id];
        const auto *q = reinterpret_cast<const unsigned char *>(r.data);
        const qsizetype m = std::min<qsizetype>(r.wordLength, n);
        for (qsizetype i = 0; i < m; ++i)
            if (w.primary[q[i]] != w.primary[p[i]])
                return w.primary[q[i]] < w.primary[p[i]] ? -1 : 1;
        return m < n ? -1 : 0;
    };
    const auto &s = sorted(letter);
    if (n == 1) {
        out = s; // every word of the bucket begins with its letter
        return;
    }
    auto it = std::partition_point(s.begin(), s.end(), [&](EntryId id) { return order(id) < 0; });
    for (; it != s.end() && order(*it) == 0; ++it) {
        const Record &r = m_records[*it];
        if (std::memcmp(r.data, p, size_t(n)) == 0)
            out.push_back(*it);
    }
}

void Dictionary::contentSearch(QStringView needle, std::vector<EntryId> &out) const
{
    out.clear();
    const FoldedNeedle search(needle);
    if (!search.canMatch())
        return;
    if (search.isEmpty()) {
        for (int letter = 1; letter <= BucketCount; ++letter)
            out.insert(out.end(), sorted(letter).begin(), sorted(letter).end());
        return;
    }
    // The needle holds no line end, so a match never crosses one. Lines held side by side
    // (a file's bytes) are searched as one stretch of memory, and each match is given to the
    // line it lies in; only lines of the buckets count.
    std::vector<bool> inBucket(m_records.size());
    for (int letter = 1; letter <= BucketCount; ++letter)
        for (EntryId id : m_buckets[size_t(letter - 1)])
            inBucket[id] = true;
    std::vector<bool> match(m_records.size());
    auto base = [this](EntryId id) {
        return reinterpret_cast<const unsigned char *>(m_records[id].data);
    };
    const EntryId count = EntryId(m_records.size());
    for (EntryId first = 0; first < count;) {
        // The stretch: following lines that start after nothing but line ends.
        EntryId last = first;
        const unsigned char *end = base(first) + m_records[first].length;
        while (last + 1 < count) {
            const unsigned char *next = base(last + 1);
            if (next < end || next - end > 8)
                break;
            bool onlyEnds = true;
            for (const unsigned char *q = end; q < next; ++q)
                onlyEnds = onlyEnds && (*q == '\r' || *q == '\n');
            if (!onlyEnds)
                break;
            ++last;
            end = next + m_records[last].length;
        }
        const unsigned char *from = base(first);
        EntryId id = first;
        while (from < end) {
            const unsigned char *hit = search.find(from, end);
            if (!hit)
                break;
            while (base(id) + m_records[id].length < hit + search.size())
                ++id;
            if (inBucket[id])
                match[id] = true;
            from = base(id) + m_records[id].length; // the rest of this line adds nothing
        }
        first = last + 1;
    }
    for (int letter = 1; letter <= BucketCount; ++letter)
        for (EntryId id : sorted(letter))
            if (match[id])
                out.push_back(id);
}

} // namespace tevran
