// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "dictionary.h"

#include "alfabe.h"
#include "cp1254.h"
#include "lineformat.h"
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
        ++m_changes[size_t(letter - 1)];
    });
    return count;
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
