#include "dictionary.h"

#include "alfabe.h"
#include "cp1254.h"
#include "lineformat.h"
#include "turkishorder.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tevran {

namespace {

// Files dictionary lines into per-letter buckets and owns the bytes behind them. A line filed
// singly is copied into a block, while a whole file's buffer is kept as it came; either way the
// line gets a record, and the record's index is its id. Buckets hold ids only, so removing an
// entry and putting it back touches neither record nor bytes. Letters and positions count from 1
// and callers must pass them in range. Each change to a bucket must also move its change counter,
// and the total where the number of entries changes.
constexpr qsizetype BlockSize = 64 * 1024;

// UUCASE on bytes. A byte whose capital the code page cannot hold (µ, ƒ) folds to itself;
// the needle maps that capital back to the same byte, so the fold stays exact.
struct Fold
{
    std::array<unsigned char, 256> byte{};
    std::array<bool, 256> inImage{};
    Fold()
    {
        for (int b = 0; b < 256; ++b) {
            const QChar c(cp1254::toUnicode(static_cast<unsigned char>(b)));
            const int upper = cp1254::fromUnicode(UUCASE(QStringView(&c, 1)).front().unicode());
            byte[b] = static_cast<unsigned char>(upper < 0 ? b : upper);
            inImage[byte[b]] = true;
        }
    }

    // The byte a character of UUCASE(needle) is seen as in a folded line; -1 when no folded
    // line can hold it.
    int needleByte(char16_t upper) const
    {
        for (int b = 0; b < 256; ++b) {
            if (byte[b] != b)
                continue;
            const QChar c(cp1254::toUnicode(static_cast<unsigned char>(b)));
            if (UUCASE(QStringView(&c, 1)).front().unicode() == upper)
                return b;
        }
        return -1;
    }
};

const Fold &fold()
{
    static const Fold f;
    return f;
}

// The raw bytes that fold to one folded byte (at most three are kept; more means "many").
struct Preimage
{
    std::array<unsigned char, 3> bytes{};
    int count = 0;
    Preimage(unsigned char folded, const std::array<unsigned char, 256> &fb)
    {
        for (int b = 0; b < 256; ++b)
            if (fb[b] == folded) {
                if (count < 3)
                    bytes[count] = static_cast<unsigned char>(b);
                ++count;
            }
        for (int k = count; k < 3 && count > 0; ++k)
            bytes[k] = bytes[0];
    }
#if defined(__SSE2__)
    __m128i matches(__m128i v) const
    {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(bytes[0]))),
                                         _mm_cmpeq_epi8(v, _mm_set1_epi8(char(bytes[1])))),
                            _mm_cmpeq_epi8(v, _mm_set1_epi8(char(bytes[2]))));
    }
#endif
};

// A needle in folded bytes. Candidate places are those where the first two bytes fold right,
// found sixteen places at a time.
struct FoldedNeedle
{
    const unsigned char *needle;
    qsizetype length;
    const std::array<unsigned char, 256> &fold;
    Preimage first;
    Preimage second;

    FoldedNeedle(const unsigned char *n, qsizetype len, const std::array<unsigned char, 256> &fb)
        : needle(n), length(len), fold(fb), first(n[0], fb), second(len > 1 ? n[1] : n[0], fb)
    {}

    bool matchesAt(const unsigned char *p) const
    {
        qsizetype k = 0;
        while (k < length && fold[p[k]] == needle[k])
            ++k;
        return k == length;
    }

    // The first place in [from, end) where the needle starts, or nullptr.
    const unsigned char *find(const unsigned char *from, const unsigned char *end) const
    {
        if (end - from < length)
            return nullptr;
        const unsigned char *const last = end - length; // the last place the needle can start
        const unsigned char *p = from;
#if defined(__SSE2__)
        if (first.count <= 3 && second.count <= 3) {
            // The loads stay inside: p <= last - 15, and p + 1 is read only for a needle of at
            // least two bytes.
            for (; last - p >= 15; p += 16) {
                const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                __m128i hits = first.matches(v0);
                if (length > 1)
                    hits = _mm_and_si128(hits, second.matches(_mm_loadu_si128(
                                                   reinterpret_cast<const __m128i *>(p + 1))));
                unsigned mask = unsigned(_mm_movemask_epi8(hits));
                while (mask) {
                    const unsigned char *at = p + __builtin_ctz(mask);
                    if (matchesAt(at))
                        return at;
                    mask &= mask - 1;
                }
            }
        }
#endif
        for (; p <= last; ++p)
            if (fold[*p] == needle[0] && matchesAt(p))
                return p;
        return nullptr;
    }
};

// letterPositionOfByte as a table, for the loops that file a whole file.
const unsigned char *letterPositionTable()
{
    // Built once, on the first call; being static, it keeps the returned pointer valid afterwards.
    static const auto table = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[b] = static_cast<unsigned char>(letterPositionOfByte(static_cast<unsigned char>(b)));
        return t;
    }();
    return table.data();
}

} // namespace

Dictionary::Dictionary() = default;

const char *Dictionary::storeBytes(QByteArrayView bytes)
{
    // Each line is held with a CR LF after it, so that a rewrite copies runs of lines at once.
    const qsizetype size = bytes.size() + 2;
    char *dst;
    // The limit is 16384 bytes with the CR LF, so a 16383-byte line (16385 in all) goes here. It
    // also means that changing blocks abandons less than 16 KiB.
    if (size > BlockSize / 4) {
        // A long line gets a block of its own; the current block keeps filling.
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size_t(size)));
        dst = m_blocks.back().get();
    } else {
        // With 65530 bytes used, a 5-byte line needs 7 and would end at 65537, one past the block,
        // so a new block starts.
        if (!m_current || m_blockUsed + size > BlockSize) {
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size_t(BlockSize)));
            m_current = m_blocks.back().get();
            m_blockUsed = 0;
        }
        dst = m_current + m_blockUsed;
        m_blockUsed += size;
    }
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.isEmpty())
        std::memcpy(dst, bytes.data(), size_t(bytes.size()));
    dst[bytes.size()] = '\r';
    dst[bytes.size() + 1] = '\n';
    return dst;
}

EntryId Dictionary::addRecord(const char *data, qsizetype length, bool followedByCrLf)
{
    // For "ev", a TAB and "house", the length is 8 and the word length 2; without a TAB the whole
    // line is the word.
    const void *tab = length > 0 ? std::memchr(data, '\t', size_t(length)) : nullptr;
    const qsizetype word = tab ? static_cast<const char *>(tab) - data : length;
    m_records.push_back({data, std::uint32_t(length), std::uint32_t(word), followedByCrLf});
    return EntryId(m_records.size() - 1);
}

int Dictionary::fileLine(QByteArrayView line)
{
    if (line.isEmpty())
        return 0;
    const int letter = letterPositionOfByte(static_cast<unsigned char>(line.front()));
    if (letter == 0) {
        m_keptAside.push_back(addRecord(storeBytes(line), line.size(), true));
        return 0;
    }
    append(letter, line);
    return letter;
}

qsizetype Dictionary::fileBytes(QByteArray bytes)
{
    m_fileBuffers.push_back(std::move(bytes));
    const QByteArray &held = m_fileBuffers.back();
    const auto *letterOf = letterPositionTable();
    qsizetype count = 0;
    lineformat::forEachLineWithWord(QByteArrayView(held), [&](QByteArrayView line, qsizetype word) {
        ++count;
        const char *after = line.data() + line.size();
        const bool crLf = held.constEnd() - after >= 2 && after[0] == '\r' && after[1] == '\n';
        m_records.push_back({line.data(), std::uint32_t(line.size()), std::uint32_t(word), crLf});
        const EntryId id = EntryId(m_records.size() - 1);
        const int letter = letterOf[static_cast<unsigned char>(line.front())];
        if (letter == 0) {
            m_keptAside.push_back(id);
            return;
        }
        m_buckets[size_t(letter - 1)].push_back(id);
        ++m_total;
        m_sortedValid[letter - 1] = false;
    });
    return count;
}

void Dictionary::clear()
{
    for (auto &b : m_buckets)
        b.clear();
    for (auto &s : m_sorted)
        s.clear();
    m_sortedValid.fill(false);
    m_keptAside.clear();
    m_total = 0;
}

QByteArrayView Dictionary::lineBytes(EntryId id) const
{
    const Record &r = m_records[id];
    return QByteArrayView(r.data, qsizetype(r.length));
}

QByteArrayView Dictionary::lineBytesWithCrLf(EntryId id) const
{
    const Record &r = m_records[id];
    if (!r.followedByCrLf)
        return {};
    return QByteArrayView(r.data, qsizetype(r.length) + 2);
}

QByteArrayView Dictionary::wordBytes(EntryId id) const
{
    const Record &r = m_records[id];
    return QByteArrayView(r.data, qsizetype(r.wordLength));
}

QString Dictionary::line(EntryId id) const
{
    return cp1254::decode(lineBytes(id));
}

QString Dictionary::word(EntryId id) const
{
    return cp1254::decode(wordBytes(id));
}

const std::vector<EntryId> &Dictionary::bucket(int letter) const
{
    return m_buckets[size_t(letter - 1)];
}

qsizetype Dictionary::bucketSize(int letter) const
{
    return qsizetype(bucket(letter).size());
}

EntryId Dictionary::entryAt(int letter, qsizetype p) const
{
    return bucket(letter)[size_t(p - 1)];
}

void Dictionary::removeAt(int letter, qsizetype p)
{
    auto &b = m_buckets[size_t(letter - 1)];
    const EntryId id = b[size_t(p - 1)];
    b.erase(b.begin() + (p - 1));
    --m_total;
    if (!m_sortedValid[letter - 1])
        return;
    auto &s = m_sorted[size_t(letter - 1)];
    const QByteArrayView w = wordBytes(id);
    auto it = std::lower_bound(s.begin(), s.end(), w, [this](EntryId e, QByteArrayView key) {
        return turkishCompare(wordBytes(e), key) < 0;
    });
    while (it != s.end() && *it != id)
        ++it;
    if (it != s.end())
        s.erase(it);
    else
        m_sortedValid[letter - 1] = false;
}

EntryId Dictionary::append(int letter, QByteArrayView line)
{
    const EntryId id = addRecord(storeBytes(line), line.size(), true);
    m_buckets[size_t(letter - 1)].push_back(id);
    ++m_total;
    if (m_sortedValid[letter - 1])
        placeInSorted(letter, id);
    return id;
}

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

int Dictionary::findBucket(QStringView text) const
{
    if (text.isEmpty())
        return 0;
    for (int letter = 1; letter <= BucketCount; ++letter) {
        const auto &b = m_buckets[size_t(letter - 1)];
        if (b.empty())
            continue;
        const QByteArrayView first = lineBytes(b.front());
        // Only the first line of a bucket is compared, case included: text starting with "A"
        // passes over a bucket whose first line starts with "a", whatever follows it.
        if (!first.isEmpty() &&
            cp1254::toUnicode(static_cast<unsigned char>(first.front())) == text.front().unicode())
            return letter;
    }
    return 0;
}

qsizetype Dictionary::TOPLAM() const
{
    return m_total;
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
    const Fold &f = fold();
    const QString upper = UUCASE(needle);
    QByteArray folded(upper.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < upper.size(); ++i) {
        int b = cp1254::fromUnicode(upper[i].unicode());
        if (b < 0 || f.byte[b] != b)
            b = f.needleByte(upper[i].unicode());
        if (b < 0 || !f.inImage[b])
            return; // no folded line can hold this character
        folded[i] = char(b);
    }
    if (folded.isEmpty()) {
        for (int letter = 1; letter <= BucketCount; ++letter)
            out.insert(out.end(), sorted(letter).begin(), sorted(letter).end());
        return;
    }
    if (folded.contains('\r') || folded.contains('\n'))
        return; // no line holds a line end
    // So a match never crosses a line end. Lines held side by side (a file's bytes) are
    // searched as one stretch of memory, and each match is given to the line it lies in;
    // only lines of the buckets count.
    const FoldedNeedle search(reinterpret_cast<const unsigned char *>(folded.constData()),
                              folded.size(), f.byte);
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
            while (base(id) + m_records[id].length < hit + folded.size())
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

Dictionary::BucketSnapshot Dictionary::snapshot(int letter) const
{
    return {letter, bucket(letter)};
}

void Dictionary::restore(const BucketSnapshot &snapshot)
{
    auto &b = m_buckets[size_t(snapshot.letter - 1)];
    m_total += qsizetype(snapshot.entries.size()) - qsizetype(b.size());
    b = snapshot.entries;
    m_sortedValid[snapshot.letter - 1] = false;
}

} // namespace tevran
