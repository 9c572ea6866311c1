// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "keptcopy.h"

#include "dictionary.h"
#include "lineformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <new>
#include <tuple>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tevran::keptcopy {

namespace {

struct CopyName
{
    QString path;
    QString stamp; ///< date and time, as the name spells them
    int number = 1;
};

QRegularExpression namePattern(const QString &fileName)
{
    return QRegularExpression(u'^' + QRegularExpression::escape(fileName) +
                              QStringLiteral("\\.kopya-(\\d{8}-\\d{6})(?:-([1-9]\\d{0,5}))?$"));
}

std::vector<CopyName> listCopies(const QString &path)
{
    const QFileInfo file(path);
    const QRegularExpression pattern = namePattern(file.fileName());
    std::vector<CopyName> copies;
    const QDir folder = file.absoluteDir();
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        // A link named like a copy is nobody's copy: it is never followed, nor removed.
        if (entry.isSymLink())
            continue;
        const QRegularExpressionMatch m = pattern.match(entry.fileName());
        if (!m.hasMatch())
            continue;
        copies.push_back({entry.absoluteFilePath(), m.captured(1),
                          m.captured(2).isEmpty() ? 1 : m.captured(2).toInt()});
    }
    std::sort(copies.begin(), copies.end(), [](const CopyName &a, const CopyName &b) {
        return std::tie(a.stamp, a.number) < std::tie(b.stamp, b.number);
    });
    return copies;
}

StoreStatus statusOf(QFileDevice::FileError error)
{
    switch (error) {
    case QFileDevice::NoError:
        return {};
    case QFileDevice::PermissionsError:
    case QFileDevice::OpenError:
        return {StoreError::PermissionDenied, EACCES};
    case QFileDevice::ResourceError:
        return {StoreError::DiskFull, ENOSPC};
    default:
        return {StoreError::IoError, EIO};
    }
}

bool syncFile(QFile &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return ::_commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0 || errno == EINVAL;
#endif
}

// Makes a new copy, writes it through write(file) and syncs it; a copy that could not be
// written whole does not stay.
Written writeCopy(const QString &path, const QDateTime &when,
                  const std::function<bool(QFile &)> &write)
{
    const QFileInfo file(path);
    const QString base =
        file.absoluteDir().filePath(file.fileName() + QStringLiteral(".kopya-") +
                                    when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QFile copy;
    bool opened = false;
    for (int n = 1; n <= 100 && !opened; ++n) {
        copy.setFileName(n == 1 ? base : base + u'-' + QString::number(n));
        // Made for its user alone in the same step that makes it, so that nobody else can
        // open it even for an instant; an existing name is never written over.
        opened = copy.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                           QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!opened && !copy.exists())
            return {statusOf(copy.error()), {}};
    }
    if (!opened)
        return {{StoreError::IoError, EEXIST}, {}};
    bool ok = false;
    try {
        ok = write(copy) && syncFile(copy);
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    const StoreStatus why = ok ? StoreStatus{} : statusOf(copy.error());
    copy.close();
    if (!ok) {
        copy.remove();
        return {why.ok() ? StoreStatus{StoreError::IoError, EIO} : why, {}};
    }
    const QString written = QFileInfo(copy).absoluteFilePath();
    // The oldest go, never the one just written, even when the clock was put back.
    std::vector<CopyName> copies = listCopies(path);
    std::erase_if(copies, [&](const CopyName &c) { return c.path == written; });
    for (size_t k = 0; k + (MostCopies - 1) < copies.size(); ++k)
        QFile::remove(copies[k].path);
    return {{}, written};
}

} // namespace

Written writeHeld(const QString &path, const Dictionary &dictionary, const QDateTime &when)
{
    return writeCopy(path, when, [&](QFile &copy) {
        return lineformat::serialize(dictionary, [&](QByteArrayView piece) {
            return copy.write(piece.data(), piece.size()) == piece.size();
        });
    });
}

Written writeFileAsItIs(const QString &path, const QDateTime &when)
{
    QFile original(path);
    if (!original.open(QIODevice::ReadOnly))
        return {statusOf(original.error()), {}};
    return writeCopy(path, when, [&](QFile &copy) {
        constexpr qint64 Piece = 1 << 20;
        QByteArray buffer(Piece, Qt::Uninitialized);
        for (;;) {
            const qint64 n = original.read(buffer.data(), Piece);
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            if (copy.write(buffer.constData(), n) != n)
                return false;
        }
    });
}

QStringList copiesOf(const QString &path)
{
    QStringList paths;
    for (const CopyName &c : listCopies(path))
        paths.append(c.path);
    return paths;
}

} // namespace tevran::keptcopy
