// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <cstdint>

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

} // namespace tevran
