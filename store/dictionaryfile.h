// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace tevran {

class Dictionary;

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
};

/// The outcome of a file operation: an error kind and the operating system's errno, if any.
struct StoreStatus
{
    StoreError error = StoreError::None;
    int sysError = 0;
    bool ok() const { return error == StoreError::None; }
};

/// The dictionary file TEVRAN.TXT: making sure it exists, reading it whole, appending one
/// line, and rewriting it whole safely. Remembers the identity of the file it last read or
/// wrote, and refuses to write over a file another program has changed since.
///
/// A process with a file-size limit is killed by SIGXFSZ when a write passes the limit, unless
/// it ignores that signal. The store leaves signal dispositions alone: the program (and every
/// test) ignores SIGXFSZ, so that such a write fails with EFBIG and is reported as FileTooLarge.
class DictionaryFile
{
public:
    explicit DictionaryFile(QString path = QStringLiteral("TEVRAN.TXT"));

    QString path() const;

    /// Creates the file empty when it does not exist; an existing file is left untouched.
    StoreStatus ensureExists();

    struct ReadReport
    {
        StoreStatus status; ///< not ok when reading failed (lines before the failure stay filed)
        qsizetype linesRead = 0; ///< non-empty lines handed to the dictionary
    };
    /// Reads every line (ended by CR LF, a lone CR or a lone LF) and files it.
    ReadReport readAll(Dictionary &dictionary);

    /// Appends one line (Windows-1254 bytes, no line end) and CR LF; first ends an unended last
    /// line. On failure the file is truncated back to its old length.
    StoreStatus append(QByteArrayView line);

    /// Rewrites the whole file: bucket lines in HARFLER order, then the kept-aside lines,
    /// each ended by CR LF, through a synced temporary file renamed over the old one.
    StoreStatus TEVRAN_KAYDET(const Dictionary &dictionary);

private:
    /// What makes a file the one last read or written: device, inode, size, and modification
    /// and change time to the nanosecond (a program may put the modification time back; the
    /// change time only the system sets).
    struct Identity
    {
        bool known = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t mtimeSeconds = 0;
        std::int64_t mtimeNanoseconds = 0;
        std::int64_t ctimeSeconds = 0;
        std::int64_t ctimeNanoseconds = 0;
        bool operator==(const Identity &) const = default;
    };

    StoreStatus checkUnchanged() const;
    void remember(int fd);

    QString m_path;
    Identity m_identity;
};

} // namespace tevran
