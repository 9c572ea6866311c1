// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "dictionary.h"

#include "alfabe.h"
#include "cp1254.h"
#include "lineformat.h"
#include "sidebyside.h"
#include "turkishorder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tevran {

namespace {

constexpr qsizetype BlockSize = 64 * 1024;

// letterPositionOfByte as a table, for the loops that file a whole file.
const unsigned char *letterPositionTable()
{
    static const auto table = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[b] = static_cast<unsigned char>(letterPositionOfByte(static_cast<unsigned char>(b)));
        return t;
    }();
    return table.data();
}

// Below this many bytes a file is filed in one piece: a line is seldom shorter than this many
// bytes, so the pieces' lines would not be worth a thread.
constexpr qsizetype SideBySideBytes = SideBySideFrom * 32;

// The held bytes cut into a few pieces of whole lines, each ending just after a LF (so never
// between the CR and the LF of a line end), for filing side by side; one piece when they are
// few or have no LF to cut at.
std::vector<QByteArrayView> linePieces(QByteArrayView bytes)
{
    std::vector<QByteArrayView> pieces;
    const unsigned threads =
        bytes.size() < SideBySideBytes
            ? 1
            : sideBySideThreads(MaxStartUpSideBySide, SideBySideFrom, MaxStartUpSideBySide);
    // More pieces than threads, so that a thread slowed by the machine holds the others up less.
    const qsizetype count = threads < 2 ? 1 : 2 * qsizetype(threads);
    const char *from = bytes.data();
    const char *const end = bytes.data() + bytes.size();
    for (qsizetype i = 1; i < count && from < end; ++i) {
        const char *target = bytes.data() + bytes.size() / count * i;
        if (target < from)
            continue;
        const auto *lf = static_cast<const char *>(std::memchr(target, '\n', size_t(end - target)));
        if (!lf)
            break;
        pieces.emplace_back(from, lf + 1 - from);
        from = lf + 1;
    }
    if (from < end || pieces.empty())
        pieces.emplace_back(from, end - from);
    return pieces;
}

// Room for one more element, growing by half as push_back would: asked for before a change
// that must not be left half-made when memory runs out.
template <typename T> void roomForOne(std::vector<T> &v)
{
    if (v.size() == v.capacity())
        v.reserve(v.size() + v.size() / 2 + 16);
}

// The limit a test set on the bytes of a file held; 0 for none.
qint64 testMostFileBytes = 0;

} // namespace

Dictionary::Dictionary() = default;

qint64 Dictionary::mostFileBytes()
{
    // A quarter of the offsets is left to the lines added in a session.
    constexpr qint64 Most = qint64(MostSlots - MostSlots / 4) << SlotShift;
    return testMostFileBytes > 0 ? std::min(testMostFileBytes, Most) : Most;
}

void Dictionary::setMostFileBytesForTest(qint64 bytes)
{
    testMostFileBytes = bytes;
}

std::uint32_t Dictionary::mapBytes(const char *data, qsizetype size)
{
    const size_t spanned = size_t((size + SlotSize - 1) >> SlotShift);
    if (spanned > MostSlots - m_slots.size())
        throw std::bad_alloc(); // no offset left to find the lines by
    const auto first = std::uint32_t(m_slots.size() << SlotShift);
    for (size_t i = 0; i < spanned; ++i)
        m_slots.push_back(data + (qsizetype(i) << SlotShift));
    return first;
}

const Dictionary::LongLine &Dictionary::longLine(EntryId id) const
{
    return *std::lower_bound(m_long.begin(), m_long.end(), id,
                             [](const LongLine &l, EntryId e) { return l.id < e; });
}

std::uint32_t Dictionary::storeBytes(QByteArrayView bytes)
{
    // Each line is held with a CR LF after it, so that a rewrite copies runs of lines at once
    // and the line's end is found from its bytes.
    const qsizetype size = bytes.size() + 2;
    char *dst;
    std::uint32_t offset;
    // Room first, so that nothing is left half-noted when memory runs out.
    roomForOne(m_runs);
    roomForOne(m_blocks);
    if (size > BlockSize / 4) {
        // A long line gets a block of its own; the current block keeps filling.
        auto block = std::make_unique_for_overwrite<char[]>(size_t(size));
        dst = block.get();
        offset = mapBytes(dst, size);
        m_blocks.push_back(std::move(block));
        m_runs.push_back({dst, offset, std::uint32_t(size)});
    } else {
        if (!m_current || m_blockUsed + size > BlockSize) {
            auto block = std::make_unique_for_overwrite<char[]>(size_t(BlockSize));
            m_currentOffset = mapBytes(block.get(), BlockSize);
            m_blocks.push_back(std::move(block));
            m_current = m_blocks.back().get();
            m_blockUsed = 0;
            m_currentRun = m_runs.size();
            m_runs.push_back({m_current, m_currentOffset, 0});
        }
        dst = m_current + m_blockUsed;
        offset = m_currentOffset + std::uint32_t(m_blockUsed);
        m_blockUsed += size;
    }
    if (!bytes.isEmpty())
        std::memcpy(dst, bytes.data(), size_t(bytes.size()));
    dst[bytes.size()] = '\r';
    dst[bytes.size() + 1] = '\n';
    if (size <= BlockSize / 4)
        m_runs[m_currentRun].size = std::uint32_t(m_blockUsed);
    ++m_records;
    return offset;
}

void Dictionary::noteLong(EntryId id, QByteArrayView line)
{
    if (line.size() < LongFrom)
        return;
    const qsizetype tab = line.indexOf('\t');
    m_long.push_back({id, line.size(), tab >= 0 ? tab : line.size()});
}

int Dictionary::fileLine(QByteArrayView line)
{
    if (line.isEmpty())
        return 0;
    const int letter = letterPositionOfByte(static_cast<unsigned char>(line.front()));
    if (letter == 0) {
        // Room first: a line stored and then not kept would be held by nothing.
        roomForOne(m_keptAside);
        if (line.size() >= LongFrom)
            roomForOne(m_long);
        const EntryId id = storeBytes(line);
        noteLong(id, line);
        m_keptAside.push_back(id);
        return 0;
    }
    append(letter, line);
    return letter;
}

qsizetype Dictionary::fileBytes(QByteArray bytes)
{
    if (bytes.isEmpty())
        return 0;
    if (bytes.size() > mostFileBytes())
        throw std::bad_alloc();
    // A LF after the last line when the file ends without a line end, so that every line's
    // end is found from its bytes; the read leaves a byte of room for it.
    // (The last byte is read through a const view: a shared array would be copied otherwise.)
    if (const char last = std::as_const(bytes).back(); last != '\n' && last != '\r')
        bytes.append('\n');
    m_fileBuffers.push_back(std::move(bytes));
    const QByteArray &held = m_fileBuffers.back();
    // The byte after the last line is looked at too (a lone CR's neighbour): the slots reach it.
    const std::uint32_t base = mapBytes(held.constData(), held.size() + 1);
    const auto *letterOf = letterPositionTable();
    // The file is walked twice: first to count the lines of each piece and of each letter in
    // it, then to write every line's id straight into its place. The buckets are made to size
    // once, and nothing is gathered on the side to be copied in.
    const std::vector<QByteArrayView> pieces = linePieces(held);
    struct Counted
    {
        std::array<size_t, BucketCount + 1> counts{};
        size_t lines = 0;
        std::vector<LongLine> longLines;
    };
    std::vector<Counted> counted(pieces.size());
    const unsigned threads = sideBySideThreads(pieces.size(), SideBySideFrom, MaxStartUpSideBySide);
    const auto countPiece = [&](size_t i) {
        Counted &c = counted[i];
        lineformat::forEachLine(pieces[i], [&](QByteArrayView line) {
            ++c.counts[letterOf[static_cast<unsigned char>(line.front())]];
            ++c.lines;
        });
    };
    sideBySide(pieces.size(), pieces.size() < 2 ? 1 : threads, countPiece);
    // Where each piece's lines go: in each bucket its first position.
    std::vector<std::array<size_t, BucketCount + 1>> from(pieces.size());
    size_t records = 0;
    std::array<size_t, BucketCount + 1> sizes{};
    sizes[0] = m_keptAside.size();
    for (int b = 1; b <= BucketCount; ++b)
        sizes[size_t(b)] = m_buckets[size_t(b - 1)].size();
    for (size_t i = 0; i < pieces.size(); ++i) {
        records += counted[i].lines;
        from[i] = sizes;
        for (int b = 0; b <= BucketCount; ++b)
            sizes[size_t(b)] += counted[i].counts[size_t(b)];
    }
    // Room for the additions of a long session beside the lines read: else the first one
    // would copy a whole bucket to a new place, and for a moment hold it twice. Room not used
    // is never touched and costs no memory.
    const auto roomy = [](size_t n) { return n + n / 8 + 64; };
    roomForOne(m_runs);
    m_keptAside.reserve(sizes[0]);
    for (int b = 1; b <= BucketCount; ++b)
        m_buckets[size_t(b - 1)].reserve(roomy(sizes[size_t(b)]));
    m_keptAside.resize(sizes[0]);
    for (int b = 1; b <= BucketCount; ++b)
        m_buckets[size_t(b - 1)].resize(sizes[size_t(b)]);
    const auto filePiece = [&](size_t i) {
        Counted &c = counted[i];
        std::array<size_t, BucketCount + 1> next = from[i];
        lineformat::forEachLine(pieces[i], [&](QByteArrayView line) {
            const EntryId id = base + std::uint32_t(line.data() - held.constData());
            if (line.size() >= LongFrom) {
                const qsizetype tab = line.indexOf('\t');
                c.longLines.push_back({id, line.size(), tab >= 0 ? tab : line.size()});
            }
            const int letter = letterOf[static_cast<unsigned char>(line.front())];
            if (letter == 0)
                m_keptAside[next[0]++] = id;
            else
                m_buckets[size_t(letter - 1)][next[size_t(letter)]++] = id;
        });
    };
    sideBySide(pieces.size(), pieces.size() < 2 ? 1 : threads, filePiece);
    for (Counted &c : counted)
        m_long.insert(m_long.end(), c.longLines.begin(), c.longLines.end());
    m_runs.push_back({held.constData(), base, std::uint32_t(held.size())});
    m_records += qsizetype(records);
    for (int b = 1; b <= BucketCount; ++b) {
        const size_t added = sizes[size_t(b)] - from.front()[size_t(b)];
        m_total += qsizetype(added);
        m_changes[size_t(b - 1)] += added;
    }
    return qsizetype(records);
}

void Dictionary::clear()
{
    for (auto &b : m_buckets)
        b.clear();
    for (auto &c : m_changes)
        ++c;
    m_keptAside.clear();
    m_total = 0;
    // The lines go too, so that reading the file again costs no more memory than reading it once.
    m_runs.clear();
    m_runs.shrink_to_fit();
    m_currentRun = 0;
    m_records = 0;
    m_long.clear();
    m_slots.clear();
    m_fileBuffers.clear();
    m_blocks.clear();
    m_current = nullptr;
    m_currentOffset = 0;
    m_blockUsed = 0;
}

Dictionary::Footprint Dictionary::footprint() const
{
    Footprint f;
    for (const QByteArray &b : m_fileBuffers)
        f.lines += b.capacity();
    f.lines += qint64(m_blocks.size()) * BlockSize; // long lines' blocks are counted as one
    f.records = qint64(m_runs.capacity() * sizeof(Run) + m_slots.capacity() * sizeof(char *) +
                       m_long.capacity() * sizeof(LongLine));
    f.buckets = qint64(m_keptAside.capacity() * sizeof(EntryId));
    for (const auto &b : m_buckets)
        f.buckets += qint64(b.capacity() * sizeof(EntryId));
    return f;
}

QByteArrayView Dictionary::lineBytesWithCrLf(EntryId id) const
{
    const QByteArrayView line = lineBytes(id);
    const char *after = line.data() + line.size();
    if (after[0] != '\r' || after[1] != '\n')
        return {};
    return QByteArrayView(line.data(), line.size() + 2);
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
    b.erase(b.begin() + (p - 1));
    --m_total;
    ++m_changes[size_t(letter - 1)];
}

void Dictionary::insertAt(int letter, qsizetype p, EntryId id)
{
    auto &b = m_buckets[size_t(letter - 1)];
    b.insert(b.begin() + (p - 1), id);
    ++m_total;
    ++m_changes[size_t(letter - 1)];
}

qsizetype Dictionary::positionOf(int letter, EntryId id) const
{
    const std::vector<EntryId> &b = bucket(letter);
    const auto at = std::find(b.begin(), b.end(), id);
    return at == b.end() ? 0 : qsizetype(at - b.begin()) + 1;
}

EntryId Dictionary::append(int letter, QByteArrayView line)
{
    if (line.size() >= LongFrom)
        roomForOne(m_long);
    const EntryId id = storeBytes(line);
    noteLong(id, line);
    m_buckets[size_t(letter - 1)].push_back(id);
    ++m_total;
    ++m_changes[size_t(letter - 1)];
    return id;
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

const std::vector<EntryId> &Dictionary::keptAside() const
{
    return m_keptAside;
}

} // namespace tevran
