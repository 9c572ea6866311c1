// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

namespace tevran {

/// Why a file operation failed.
enum class StoreError
{
    None,
    NotFound,         ///< the file or its folder does not exist and could not be created
    PermissionDenied, ///< the file or its folder may not be read or written
    DiskFull,         ///< no space left on the device (or quota exceeded)
    FileTooLarge,     ///< the process's file-size limit or the file system's limit was hit
    ChangedOnDisk,    ///< another program replaced or edited the file since it was last read or
                      ///< written
    ReadFailed,       ///< reading stopped part-way
    IoError,          ///< any other failure of the operating system
    NotDurable,       ///< the file was written whole and put in place, but its folder could not
                      ///< be synced: the change is made, yet may not survive a power cut
    NoLetter,         ///< the word begins with none of the thirty letters, so no bucket holds it
    Unwritable,       ///< a field holds a character the file cannot hold
    EntryGone,        ///< the entry to change is no longer in the dictionary
    NotRegularFile,   ///< the name is a folder, a FIFO, a socket or a device (or a link to one);
                      ///< nothing was read or written
    LineTooLong,      ///< a line (or its word) is longer than a dictionary line can be; the
                      ///< lines before it were read, the rest was not
    OutOfMemory,      ///< there was not enough memory; nothing was changed
    Busy,             ///< another TEVRAN kept the folder locked for longer than a write waits
    InUse,            ///< another program holds the file open so that it cannot be replaced
    ReadOnlyFile,     ///< the file itself is read-only (its folder may be writable)
    FolderGone,       ///< the file's folder was removed or moved away since the file was read
    ChangedElsewhere, ///< another program changed or removed the very entry the step changes;
                      ///< the file was read again and nothing was changed
    ForeignLink,      ///< the name is a symbolic link made by another user to a file that is
                      ///< not theirs; nothing is written through it
    VersionsAside,    ///< neither the new version nor the old file could take the file's name
                      ///< back; both stay whole beside it, and the next read puts the newer back
    OtherEncoding,    ///< the file is UTF-8, not Windows-1254: nothing is written into it
                      ///< until it is converted
    BeingWritten,     ///< another program went on writing the file in place for longer than a
                      ///< read waits; only the lines read whole were filed, nothing was changed
    ReadOnlyDisk,     ///< the file system is mounted read-only (or the disk write-protected)
    NotSynced,        ///< an appended line is in the file, but the disk reported its sync as
                      ///< failed and the line could not be taken back: it may not survive a
                      ///< power cut
    OwnerLockedOut,   ///< the file is another user's, who could no longer write it once it
                      ///< became this user's; nothing was changed
    ForeignLock,      ///< the lock file beside the file is a link, not a regular file, or
                      ///< belongs to a user who may not write the file; nothing was written
};

/// The outcome of a file operation: an error kind and the operating system's errno, if any.
struct StoreStatus
{
    StoreError error = StoreError::None;
    int sysError = 0;
    bool ok() const { return error == StoreError::None; }
};

} // namespace tevran
