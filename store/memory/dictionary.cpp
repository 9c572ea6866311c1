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
        bytes.size() < SideBySideBytes ? 1 : sideBySideThreads(MaxSideBySide, SideBySideFrom);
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

// About how many lines a piece holds, from the lines of its first stretch and a little more;
// a guess only, for the room of its records.
size_t estimatedLines(QByteArrayView piece)
{
    constexpr qsizetype Sample = 256 * 1024;
    const qsizetype sample = std::min(piece.size(), Sample);
    const qsizetype ends = std::count(piece.data(), piece.data() + sample, '\n');
    if (sample == 0 || ends == 0)
        return 0;
    return size_t(double(piece.size()) / double(sample) * double(ends) * 1.05) + 64;
}

} // namespace

Dictionary::Dictionary() = default;

const char *Dictionary::storeBytes(QByteArrayView bytes)
{
    // Each line is held with a CR LF after it, so that a rewrite copies runs of lines at once.
    const qsizetype size = bytes.size() + 2;
    char *dst;
    if (size > BlockSize / 4) {
        // A long line gets a block of its own; the current block keeps filling.
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size_t(size)));
        dst = m_blocks.back().get();
    } else {
        if (!m_current || m_blockUsed + size > BlockSize) {
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size_t(BlockSize)));
            m_current = m_blocks.back().get();
            m_blockUsed = 0;
        }
        dst = m_current + m_blockUsed;
        m_blockUsed += size;
    }
    if (!bytes.isEmpty())
        std::memcpy(dst, bytes.data(), size_t(bytes.size()));
    dst[bytes.size()] = '\r';
    dst[bytes.size() + 1] = '\n';
    return dst;
}

EntryId Dictionary::addRecord(const char *data, qsizetype length, bool followedByCrLf)
{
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
    // The lines of a piece of the held bytes, in order, as records, each with the letter
    // position of its first byte.
    const auto scan = [&](QByteArrayView piece, std::vector<Record> &records, auto &&letter) {
        lineformat::forEachLineWithWord(piece, [&](QByteArrayView line, qsizetype word) {
            const char *after = line.data() + line.size();
            const bool crLf = held.constEnd() - after >= 2 && after[0] == '\r' && after[1] == '\n';
            // Made whole first and copied in as bytes: a record made in place sets its bit
            // fields by reading the fresh room first, which costs every new page a second
            // fault, and with several threads running a pause of every one of them.
            const Record record{line.data(), std::uint32_t(line.size()), std::uint32_t(word), crLf};
            std::memcpy(static_cast<void *>(&records.emplace_back()), &record, sizeof record);
            letter(letterOf[static_cast<unsigned char>(line.front())]);
        });
    };
    const size_t recordsBefore = m_records.size();
    const std::vector<QByteArrayView> pieces = linePieces(held);
    if (pieces.size() < 2) {
        scan(held, m_records, [this](int letter) {
            const EntryId id = EntryId(m_records.size() - 1);
            if (letter == 0) {
                m_keptAside.push_back(id);
                return;
            }
            m_buckets[size_t(letter - 1)].push_back(id);
            ++m_total;
            ++m_changes[size_t(letter - 1)];
        });
        return qsizetype(m_records.size() - recordsBefore);
    }
    // A large file is filed in pieces side by side, each into room of its own set aside at
    // once: memory given back while several threads run costs every one of them a pause. The
    // pieces are then put one after another, so the lines keep their file order everywhere.
    struct Filed
    {
        std::vector<Record> records;
        std::vector<unsigned char> letters; // each record's letter position, 0 for none
        std::array<size_t, BucketCount + 1> counts{};
    };
    std::vector<Filed> filed(pieces.size());
    sideBySide(pieces.size(), sideBySideThreads(pieces.size(), SideBySideFrom), [&](size_t i) {
        Filed &f = filed[i];
        const size_t estimate = estimatedLines(pieces[i]);
        f.records.reserve(estimate);
        f.letters.reserve(estimate);
        scan(pieces[i], f.records, [&f](int letter) {
            f.letters.push_back(static_cast<unsigned char>(letter));
            ++f.counts[size_t(letter)];
        });
    });
    size_t records = m_records.size();
    std::array<size_t, BucketCount + 1> sizes{};
    sizes[0] = m_keptAside.size();
    for (int b = 1; b <= BucketCount; ++b)
        sizes[size_t(b)] = m_buckets[size_t(b - 1)].size();
    for (const Filed &f : filed) {
        records += f.records.size();
        for (int b = 0; b <= BucketCount; ++b)
            sizes[size_t(b)] += f.counts[size_t(b)];
    }
    // Room for the additions of a long session beside the lines read: else the first one
    // would copy every record to a new place, and for a moment hold them twice. Room not used
    // is never touched and costs no memory.
    const auto roomy = [](size_t n) { return n + n / 8 + 64; };
    m_records.reserve(roomy(records));
    m_keptAside.reserve(sizes[0]);
    for (int b = 1; b <= BucketCount; ++b)
        m_buckets[size_t(b - 1)].reserve(roomy(sizes[size_t(b)]));
    for (Filed &f : filed) {
        EntryId id = EntryId(m_records.size());
        m_records.insert(m_records.end(), f.records.begin(), f.records.end());
        f.records = {};
        for (const unsigned char letter : f.letters) {
            if (letter == 0) {
                m_keptAside.push_back(id++);
                continue;
            }
            m_buckets[size_t(letter - 1)].push_back(id++);
            ++m_total;
            ++m_changes[size_t(letter - 1)];
        }
        f.letters = {};
    }
    return qsizetype(m_records.size() - recordsBefore);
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
    m_records.clear();
    m_records.shrink_to_fit();
    m_fileBuffers.clear();
    m_blocks.clear();
    m_current = nullptr;
    m_blockUsed = 0;
}

QByteArrayView Dictionary::lineBytesWithCrLf(EntryId id) const
{
    const Record &r = m_records[id];
    if (!r.followedByCrLf)
        return {};
    return QByteArrayView(r.data, qsizetype(r.length) + 2);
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
    const EntryId id = addRecord(storeBytes(line), line.size(), true);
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
