// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "newversion.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace tevran {

namespace {

constexpr int NameTries = 100;

/// A fresh name beside the target: the target's name, a dot and six letters or digits.
QByteArray candidateName(const QByteArray &target)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = target + '.';
    for (int i = 0; i < 6; ++i)
        name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return name;
}

/// Whether renameat2 failed because this file system (or kernel) cannot do what was asked,
/// rather than because of the files.
bool unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

/// The same file with the same content as far as its status tells: the exchange itself sets
/// the change time, so that is left out here (it was compared just before).
bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

int exchange(const QByteArray &a, const QByteArray &b, unsigned flags)
{
    return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), flags);
}

} // namespace

NewVersion::NewVersion(const QString &target)
    : m_target(QFile::encodeName(target)),
      m_folder(QFile::encodeName(QFileInfo(target).absolutePath()))
{}

NewVersion::~NewVersion()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_name.isEmpty())
        ::unlink(m_name.constData());
}

int NewVersion::open()
{
    do
        m_fd = ::open(m_folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    while (m_fd < 0 && errno == EINTR);
    if (m_fd >= 0)
        return 0;
    // A file system without unnamed files gets a named one from the start.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
        return openNamed();
    return errno;
}

int NewVersion::takeFreshName(const std::function<bool(const QByteArray &)> &make)
{
    for (int i = 0; i < NameTries; ++i) {
        const QByteArray name = candidateName(m_target);
        if (make(name)) {
            m_name = name;
            return 0;
        }
        if (errno != EEXIST && errno != EINTR)
            return errno;
    }
    return EEXIST;
}

int NewVersion::openNamed()
{
    return takeFreshName([this](const QByteArray &name) {
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return m_fd >= 0;
    });
}

int NewVersion::giveName()
{
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd);
    return takeFreshName([&self](const QByteArray &name) {
        return ::linkat(AT_FDCWD, self, AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
    });
}

int NewVersion::name()
{
    return m_name.isEmpty() ? giveName() : 0;
}

NewVersion::Placed NewVersion::failed(int error)
{
    m_error = error != 0 ? error : EIO;
    return Placed::Failed;
}

NewVersion::Placed NewVersion::replace(const struct stat *expected)
{
    if (const int e = name(); e != 0)
        return failed(e);
    if (!expected) {
        // A file made in the meantime by someone else is not written over.
        if (exchange(m_name, m_target, RENAME_NOREPLACE) == 0) {
            m_name.clear();
            return Placed::Done;
        }
        if (errno == EEXIST)
            return Placed::Changed;
        if (!unsupported(errno))
            return failed(errno);
    } else if (exchange(m_name, m_target, RENAME_EXCHANGE) == 0) {
        // Our name now holds whatever was in place an instant ago.
        struct stat replaced;
        if (::lstat(m_name.constData(), &replaced) == 0 && sameFile(replaced, *expected)) {
            ::unlink(m_name.constData());
            m_name.clear();
            return Placed::Done;
        }
        // Another program's file: it goes back, and ours is removed with this object.
        if (exchange(m_name, m_target, RENAME_EXCHANGE) != 0) {
            // Theirs stays whole under the name that was ours; it must not be removed.
            m_error = errno;
            m_name.clear();
        }
        return Placed::Changed;
    } else if (!unsupported(errno)) {
        return failed(errno);
    }
    if (::rename(m_name.constData(), m_target.constData()) != 0)
        return failed(errno);
    m_name.clear();
    return Placed::Done;
}

} // namespace tevran
