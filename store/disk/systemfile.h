// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "storestatus.h"

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <cstdint>

// The operating system's file calls that the dictionary file needs, behind one face: the
// POSIX twin (disk/posix/) and the Win32 twin (disk/win32/) each implement it, and CMake picks
// one. Every failure comes back as a StoreStatus, the system's own error mapped to its reason.
namespace tevran::os {

/// What makes a file the one last read or written: its volume (device) and file number
/// (inode), its size, and its modification and change times in the system's own units (a
/// program may put the modification time back; the change time only the system sets).
struct FileIdentity
{
    bool known = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    bool operator==(const FileIdentity &) const = default;
    /// The same file with the same content as far as its status tells; naming or exchanging a
    /// file sets its change time, so that is left out.
    bool sameContent(const FileIdentity &o) const
    {
        return known == o.known && volume == o.volume && index == o.index && size == o.size &&
               modified == o.modified;
    }
};

/// What a path names, following symbolic links.
struct PathStatus
{
    StoreStatus status;    ///< NotFound when nothing is there, NotRegularFile, or why not looked
    FileIdentity identity; ///< known when status is ok
    /// A regular file this process may not write (made read-only by its owner; root may).
    bool readOnly = false;
    bool exists() const { return status.error != StoreError::NotFound; }
};
PathStatus probe(const QString &path);

/// Whether the folder of a file was removed while this process still holds on to it (its
/// working directory); such a folder takes no new file.
bool folderRemoved(const QString &filePath);

/// The time now, in the units and from the origin of an identity's times.
std::int64_t timeNow();

/// The most bytes that one write at the end of a file puts there whole or not at all when the
/// process is killed during it; 0 where nothing is known to be written so.
qint64 wholeWriteSize();

class Place;

/// An open regular file. Anything but a regular file is refused, unopened where a look at it
/// first tells (opening a device can itself do something), and never waited on (a FIFO with
/// no writer would block an ordinary open for good). Closed when the object goes.
class File
{
public:
    enum class Mode
    {
        Read,         ///< reading only
        Append,       ///< reading, and writing at the end
        AppendCreate, ///< the same, made empty when it does not exist
    };

    File() = default;
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    File(File &&other) noexcept;
    File &operator=(File &&other) noexcept;
    ~File();

    StoreStatus open(const QString &path, Mode mode);
    /// Opens the file a place names from its folder, never through a link put in its place
    /// since. A write (the Append modes) is refused as ForeignLink, and nothing is made, when
    /// the links met on the way lead to a file a link's owner may not write.
    StoreStatus open(const Place &place, Mode mode);
    /// Makes a new empty file, failing when the name is taken, and syncs it unless told not to
    /// (a file whose bytes are synced next needs no sync of its own while empty).
    StoreStatus create(const QString &path, bool sync = true);
    /// The same in a place's folder, refused as ForeignLink like a write.
    StoreStatus create(const Place &place, bool sync = true);
    bool isOpen() const;
    void close();

    StoreStatus identity(FileIdentity &out) const;
    /// Reads up to size bytes at the current position; got is 0 at the end.
    StoreStatus read(char *data, qint64 size, qint64 &got);
    /// Reads up to size bytes at offset, leaving the position alone.
    StoreStatus readAt(qint64 offset, char *data, qint64 size, qint64 &got) const;
    /// Writes every byte (at the end, in Append modes).
    StoreStatus write(QByteArrayView bytes);
    /// Makes the file's bytes durable.
    StoreStatus syncData();
    StoreStatus truncate(qint64 size);
    /// The longest step, in the identity's units of time, in which the file system stamps this
    /// file's times: a change made within one step of the last leaves them as they were. 0
    /// when the file system does not tell.
    std::int64_t timeStep() const;
    /// Whether path still names this very file: a rename over the path puts another file
    /// there, and what is written to this one is then lost with it.
    bool stillNamedBy(const QString &path) const;

private:
    friend class Place;
    std::intptr_t m_handle = -1;
};

} // namespace tevran::os
