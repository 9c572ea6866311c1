// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "contenthash.h"

#include <cstring>

namespace tevran {

namespace {

// The first two constants are also written out in the header, where the lanes get their starting
// values, so the two places must agree.
constexpr std::uint64_t P1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t P2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t P3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t P4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t P5 = 0x27D4EB2F165667C5ull;

// r must stay between 1 and 63: with 0 the right shift would be by the full 64 bits, which is
// undefined.
constexpr std::uint64_t rotl(std::uint64_t x, int r)
{
    return (x << r) | (x >> (64 - r));
}

constexpr std::uint64_t mix(std::uint64_t acc, std::uint64_t input)
{
    return rotl(acc + input * P2, 31) * P1;
}

constexpr std::uint64_t merge(std::uint64_t acc, std::uint64_t lane)
{
    return (acc ^ mix(0, lane)) * P1 + P4;
}

// Both platforms TEVRAN builds for are little-endian, as the hash is defined.
std::uint64_t read64(const unsigned char *p)
{
    // Copied rather than read through a cast pointer, since p may have any alignment.
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t read32(const unsigned char *p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

void ContentHash::stripe(const unsigned char *p)
{
    m_lanes[0] = mix(m_lanes[0], read64(p));
    m_lanes[1] = mix(m_lanes[1], read64(p + 8));
    m_lanes[2] = mix(m_lanes[2], read64(p + 16));
    m_lanes[3] = mix(m_lanes[3], read64(p + 24));
}

// Whole stripes of 32 bytes go into the lanes and the rest waits in m_pending, so the split into
// pieces does not change the hash. Adding 40 bytes leaves 8 pending; 30 more give 24 to complete
// that stripe and leave 6.
void ContentHash::add(QByteArrayView bytes)
{
    auto p = reinterpret_cast<const unsigned char *>(bytes.data());
    qsizetype left = bytes.size();
    m_length += left;
    if (m_pendingLength > 0) {
        const int take = int(qMin<qsizetype>(32 - m_pendingLength, left));
        std::memcpy(m_pending + m_pendingLength, p, size_t(take));
        m_pendingLength += take;
        p += take;
        left -= take;
        // Returning here keeps the copy at the end from overwriting the pending bytes.
        if (m_pendingLength < 32)
            return;
        stripe(m_pending);
        m_pendingLength = 0;
    }
    // The four lanes kept in locals, so that the loop runs in registers.
    std::uint64_t a = m_lanes[0], b = m_lanes[1], c = m_lanes[2], d = m_lanes[3];
    for (; left >= 32; p += 32, left -= 32) {
        a = mix(a, read64(p));
        b = mix(b, read64(p + 8));
        c = mix(c, read64(p + 16));
        d = mix(d, read64(p + 24));
    }
    m_lanes[0] = a, m_lanes[1] = b, m_lanes[2] = c, m_lanes[3] = d;
    std::memcpy(m_pending, p, size_t(left));
    m_pendingLength = int(left);
}

std::uint64_t ContentHash::value() const
{
    std::uint64_t h;
    // Below 32 bytes no stripe has reached the lanes, and the third still holds its starting
    // value.
    if (m_length >= 32) {
        h = rotl(m_lanes[0], 1) + rotl(m_lanes[1], 7) + rotl(m_lanes[2], 12) + rotl(m_lanes[3], 18);
        for (const std::uint64_t lane : m_lanes)
            h = merge(h, lane);
    } else {
        h = m_lanes[2] + P5;
    }
    h += std::uint64_t(m_length);
    const unsigned char *p = m_pending;
    int left = m_pendingLength;
    // The tail is at most 31 bytes: 15 pending bytes take one round of 8, one of 4 and three of 1.
    for (; left >= 8; p += 8, left -= 8)
        h = rotl(h ^ mix(0, read64(p)), 27) * P1 + P4;
    if (left >= 4) {
        h = rotl(h ^ (std::uint64_t(read32(p)) * P1), 23) * P2 + P3;
        p += 4;
        left -= 4;
    }
    for (; left > 0; ++p, --left)
        h = rotl(h ^ (*p * P5), 11) * P1;
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P3;
    h ^= h >> 32;
    return h;
}

HashAside::HashAside()
{
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::exception &) {
        // No thread: add() hashes on the caller.
    }
}

HashAside::~HashAside()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        // The worker looks at m_stop first, so a piece it has not begun is dropped; one being
        // hashed is finished before the join returns.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void HashAside::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending || m_stop; });
        if (m_stop)
            return;
        const QByteArrayView piece = m_piece;
        lock.unlock();
        // Hashed without the lock. m_pending stays true meanwhile, which keeps add() and wait()
        // from touching m_hash or m_piece.
        m_hash.add(piece);
        lock.lock();
        m_pending = false;
        m_wake.notify_all();
    }
}

void HashAside::add(QByteArrayView piece)
{
    if (!m_thread.joinable()) {
        m_hash.add(piece);
        return;
    }
    // There is room for one piece only, so the one before must be finished first. A caller with
    // two buffers can thus fill one while the other is hashed.
    wait();
    {
        std::lock_guard lock(m_mutex);
        m_piece = piece;
        m_pending = true;
    }
    m_wake.notify_all();
}

void HashAside::wait()
{
    if (!m_thread.joinable())
        return;
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return !m_pending; });
}

// The reference is to the live hash, which a later add() changes from the worker thread: copy it
// before adding more.
const ContentHash &HashAside::hash()
{
    wait();
    return m_hash;
}

} // namespace tevran
