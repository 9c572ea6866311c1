// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A sanitizer that checks every byte read would take the whole blocks the scan of a line reads
// for reads past its end, so the scan is left unchecked there; elsewhere it is always inlined,
// as a sanitizer's mark would keep it from being. (GCC says it sanitizes with
// __SANITIZE_ADDRESS__, Clang with __has_feature.)
#if defined(__SANITIZE_ADDRESS__)
#define TEVRAN_WHOLE_BLOCKS __attribute__((no_sanitize_address))
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEVRAN_WHOLE_BLOCKS __attribute__((no_sanitize_address))
#endif
#endif
#ifndef TEVRAN_WHOLE_BLOCKS
#define TEVRAN_WHOLE_BLOCKS Q_ALWAYS_INLINE
#endif

namespace tevran {

/// Identifies one entry line held in memory: where the line begins among the held bytes. An id
/// keeps its text until the dictionary is cleared, even after the entry is removed from its
/// bucket, so a list item can keep showing its word and an undone change can put the very same
/// entry back. Ids are not dense: they tell lines apart and nothing more.
using EntryId = std::uint32_t;

/// The dictionary in memory: the thirty letter buckets of HARFLER and the lines no bucket holds.
/// Lines are held as their Windows-1254 bytes (no line end), exactly as read or composed. The
/// sorted views and the searches over the buckets live in DictionaryIndex.
class Dictionary
{
public:
    static constexpr int BucketCount = 30;

    /// Thirty empty buckets in ALFABE order.
    Dictionary();

    /// Files one line: appends it to the bucket of its first byte's letter and returns that
    /// letter position; a non-empty line with no letter position is kept aside and 0 returned.
    int fileLine(QByteArrayView line);

    /// Files every non-empty line of a file's bytes (lines end at CR LF, a lone CR or a lone
    /// LF), keeping the bytes themselves as the lines' storage. Returns the number of lines filed.
    qsizetype fileBytes(QByteArray bytes);

    /// Empties every bucket and the kept-aside lines, and lets go of every line held: the ids
    /// given out before are no longer valid.
    void clear();

    /// The whole line of an entry, as bytes.
    Q_ALWAYS_INLINE QByteArrayView lineBytes(EntryId id) const
    {
        const char *p = at(id);
        const qsizetype n = endWithin(p, false);
        return QByteArrayView(p, n >= 0 ? n : longLine(id).length);
    }
    /// Where the line of an entry begins in memory, found without reading the line.
    const char *lineStart(EntryId id) const { return at(id); }
    /// The whole line and a CR LF after it, when the two are held side by side (lines read
    /// with CR LF, lines added later); otherwise empty. Lets a writer copy runs of lines at once.
    QByteArrayView lineBytesWithCrLf(EntryId id) const;
    /// Field 0 of an entry (the text before its first TAB), as bytes.
    Q_ALWAYS_INLINE QByteArrayView wordBytes(EntryId id) const
    {
        const char *p = at(id);
        const qsizetype n = endWithin(p, true);
        return QByteArrayView(p, n >= 0 ? n : longLine(id).wordLength);
    }
    /// The whole line of an entry, decoded.
    QString line(EntryId id) const;
    /// Field 0 of an entry, decoded.
    QString word(EntryId id) const;

    /// Entries of the bucket of a letter position (1..30), in bucket order.
    const std::vector<EntryId> &bucket(int letter) const;
    /// Number of entries in a bucket.
    qsizetype bucketSize(int letter) const;
    /// The entry at position p (1..size) of a bucket.
    EntryId entryAt(int letter, qsizetype p) const;
    /// Removes the entry at position p (1..size); later entries move one position down.
    void removeAt(int letter, qsizetype p);
    /// Appends a line (which must begin with the bucket's letter) to the end of a bucket.
    EntryId append(int letter, QByteArrayView line);

    /// Puts an entry held before back into a bucket at position p (1..size + 1); later entries
    /// move one position up. Undoes removeAt exactly.
    void insertAt(int letter, qsizetype p, EntryId id);
    /// The position (1..size) of an entry in a bucket; 0 when it is not there.
    qsizetype positionOf(int letter, EntryId id) const;

    /// The first non-empty bucket, in HARFLER order, whose first line begins with the text's
    /// first character (compared exactly); 0 when there is none.
    int findBucket(QStringView text) const;

    /// Number of entries in the thirty buckets; kept as a counter, never a walk.
    qsizetype TOPLAM() const;

    /// Lines that no bucket holds, in file order; a rewrite writes them after the buckets.
    const std::vector<EntryId> &keptAside() const;

    /// Calls f(position, id) for every id of a walk, in order, asking for each entry's bytes a
    /// few entries ahead: the lines of a file not in bucket order lie all over memory, and a
    /// walk that waits for each in turn mostly waits.
    template <typename F> void walkAhead(const std::vector<EntryId> &ids, F &&f) const
    {
        walkAhead(ids.data(), ids.size(), std::forward<F>(f));
    }
    /// The same over count ids from ids on.
    template <typename F> void walkAhead(const EntryId *ids, size_t count, F &&f) const
    {
        constexpr size_t Ahead = 8;
        for (size_t k = 0; k < count; ++k) {
            if (k + Ahead < count)
                __builtin_prefetch(at(ids[k + Ahead]));
            f(k, ids[k]);
        }
    }

    /// Number of lines held in memory so far, in or out of a bucket.
    qsizetype recordCount() const { return m_records; }

    /// A piece of the held bytes made of whole lines, each followed by a CR, a LF or both, and
    /// nothing else; the line beginning size bytes from data has the id offset + size.
    struct Run
    {
        const char *data;
        std::uint32_t offset;
        std::uint32_t size;
    };
    /// Every piece of held lines, in the order of their ids; a block being filled grows.
    const std::vector<Run> &runs() const { return m_runs; }
    /// Calls f(id, line) for every line held, removed and kept-aside ones too, in the order of
    /// their ids (a file's lines in file order, then the lines added after it), while f
    /// returns true.
    template <typename F> void forEachHeldLine(F &&f) const;

    /// Counts every change made to a bucket, so that a view of it can tell it is behind.
    std::uint64_t changeCount(int letter) const { return m_changes[size_t(letter - 1)]; }

    /// The most bytes of a file that can be held: lines are found by 32-bit offsets, and room
    /// is left below the limit for the lines of a long session. A larger file is refused whole.
    static qint64 mostFileBytes();
    /// Lowers that limit, so that a test can show a file too large to hold without making
    /// one; 0 puts the real limit back.
    static void setMostFileBytesForTest(qint64 bytes);

    /// The memory the dictionary takes, part by part, in bytes (room set aside included).
    struct Footprint
    {
        qint64 lines = 0;   // the file's bytes and the blocks of lines added later
        qint64 records = 0; // the slots, the pieces of lines and the table of long lines
        qint64 buckets = 0; // the ids of the buckets and of the lines kept aside
    };
    Footprint footprint() const;

    /// Every entry in HARFLER order, each bucket in bucket order.
    template <typename F> void forEachEntry(F &&f) const
    {
        for (int letter = 1; letter <= BucketCount; ++letter)
            walkAhead(bucket(letter), [&f](size_t, EntryId id) { f(id); });
    }

private:
    // Every line is found by where it begins, a 32-bit offset that is its id: the held bytes
    // are laid out in slots of 64 KiB, each piece of memory (the file's bytes, a block of added
    // lines) taking the slots it spans. A line's length and its word's are found from the
    // bytes: every line held is followed by a CR or a LF. Lines of LongFrom bytes or more, which
    // a scan would take long to measure, have their lengths in a small table of their own.
    static constexpr int SlotShift = 16;
    static constexpr qsizetype SlotSize = qsizetype(1) << SlotShift;
    static constexpr size_t MostSlots = size_t(1) << (32 - SlotShift);
    static constexpr qsizetype LongFrom = 64 * 1024;
    struct LongLine
    {
        EntryId id; // where the line begins
        qsizetype length;
        qsizetype wordLength;
    };

    const char *at(std::uint32_t offset) const
    {
        return m_slots[offset >> SlotShift] + (offset & std::uint32_t(SlotSize - 1));
    }
    // The length of what begins at p up to its first CR or LF (or TAB, when word is true);
    // -1 when that is LongFrom bytes or more away.
#if defined(__SSE2__)
    // Sixteen bytes at a time, in blocks of sixteen aligned to sixteen: such a block never
    // reaches into another page, so the bytes before p and after the line end that it also
    // reads are always there to be read, though they are not the line's.
    TEVRAN_WHOLE_BLOCKS static qsizetype endWithin(const char *p, bool word)
    {
        const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
        const __m128i tab = _mm_set1_epi8(word ? '\t' : '\n');
        const auto skip = unsigned(reinterpret_cast<std::uintptr_t>(p) & 15);
        const char *block = p - skip;
        unsigned mask = ~0U << skip;
        for (;;) {
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i *>(block));
            const __m128i hit = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, tab));
            if (const unsigned found = unsigned(_mm_movemask_epi8(hit)) & mask; found != 0)
                return qsizetype(block - p) + __builtin_ctz(found);
            block += 16;
            mask = ~0U;
            if (block - p >= LongFrom)
                return -1;
        }
    }
#else
    static qsizetype endWithin(const char *p, bool word)
    {
        for (qsizetype i = 0; i < LongFrom; ++i) {
            const unsigned char c = static_cast<unsigned char>(p[i]);
            if (c <= '\r' && (c == '\r' || c == '\n' || (word && c == '\t')))
                return i;
        }
        return -1;
    }
#endif
    const LongLine &longLine(EntryId id) const;

    // Gives size bytes from data on the slots they need; returns the offset of data.
    std::uint32_t mapBytes(const char *data, qsizetype size);
    void noteLong(EntryId id, QByteArrayView line);
    std::uint32_t storeBytes(QByteArrayView bytes);
    // Line bytes live in pieces of memory that never move: the file's bytes as read, then
    // blocks for lines filed or appended later. Nothing is dropped before clear(), so an id
    // stays valid.
    std::vector<QByteArray> m_fileBuffers;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char *m_current = nullptr;
    std::uint32_t m_currentOffset = 0;
    qsizetype m_blockUsed = 0;
    std::vector<const char *> m_slots;
    std::vector<Run> m_runs;
    size_t m_currentRun = 0; // the run of the block being filled
    qsizetype m_records = 0;
    std::vector<LongLine> m_long; // in id order

    std::array<std::vector<EntryId>, BucketCount> m_buckets;
    std::vector<EntryId> m_keptAside;
    qsizetype m_total = 0;

    std::array<std::uint64_t, BucketCount> m_changes{};
};

template <typename F> void Dictionary::forEachHeldLine(F &&f) const
{
    for (const Run &run : m_runs) {
        const char *const from = run.data;
        const char *const end = from + run.size;
        const char *p = from;
        while (p < end) {
            if (*p == '\r' || *p == '\n') {
                ++p;
                continue;
            }
            const QByteArrayView line = lineBytes(run.offset + std::uint32_t(p - from));
            if (!f(run.offset + std::uint32_t(p - from), line))
                return;
            p = line.data() + line.size();
        }
    }
}

} // namespace tevran
