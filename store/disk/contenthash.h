// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tevran {

/// A 64-bit hash of a stream of bytes, fed piece by piece (the 64-bit rounds of xxHash64): what
/// the file held when it was last read or written. Bytes appended later are added to it as they
/// are written, so that the hash of a file grown by a line needs no second look at the file.
class ContentHash
{
public:
    void add(QByteArrayView bytes);
    /// The hash of every byte added so far; adding may go on after.
    std::uint64_t value() const;
    /// How many bytes were added.
    qint64 length() const { return m_length; }

    bool operator==(const ContentHash &o) const
    {
        return m_length == o.m_length && value() == o.value();
    }

private:
    void stripe(const unsigned char *p);

    std::uint64_t m_lanes[4] = {0x9E3779B185EBCA87ull + 0xC2B2AE3D27D4EB4Full,
                                0xC2B2AE3D27D4EB4Full, 0, 0 - 0x9E3779B185EBCA87ull};
    unsigned char m_pending[32] = {};
    int m_pendingLength = 0;
    qint64 m_length = 0;
};

/// A ContentHash fed on a thread of its own, so that hashing a piece costs the caller nothing
/// while it reads or writes the next one: at a million entries the hash of the whole file
/// takes as long as reading it from the system's cache. Where no thread can be started the
/// caller hashes each piece itself.
class HashAside
{
public:
    HashAside();
    HashAside(const HashAside &) = delete;
    HashAside &operator=(const HashAside &) = delete;
    ~HashAside();

    /// Hands a piece over; its bytes must stay as they are until wait() returns.
    void add(QByteArrayView piece);
    /// Waits until the piece handed over is hashed.
    void wait();
    /// The hash of every piece, once the last is hashed.
    const ContentHash &hash();

private:
    void run();

    ContentHash m_hash;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QByteArrayView m_piece;
    bool m_pending = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace tevran
