// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "appendmark.h"

#include "folderlock.h"

#include <QFile>
#include <QList>

namespace tevran::appendmark {

namespace {

constexpr char Heading[] = "TEVRAN.TXT ekleme";

struct Mark
{
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    qint64 oldSize = 0;
    qint64 finalSize = 0;
};

/// The mark's fields, or false when the file is not a mark TEVRAN wrote.
bool readMark(const QString &name, Mark &mark)
{
    os::File file;
    if (!file.open(name, os::File::Mode::Read).ok())
        return false;
    char text[200];
    qint64 got = 0;
    if (!file.read(text, sizeof text, got).ok() || got <= 0 || got == qint64(sizeof text))
        return false;
    const QList<QByteArray> fields = QByteArray(text, qsizetype(got)).trimmed().split(' ');
    if (fields.size() != 6 || fields[0] + ' ' + fields[1] != Heading)
        return false;
    bool ok[4];
    mark.volume = fields[2].toULongLong(&ok[0]);
    mark.index = fields[3].toULongLong(&ok[1]);
    mark.oldSize = fields[4].toLongLong(&ok[2]);
    mark.finalSize = fields[5].toLongLong(&ok[3]);
    return ok[0] && ok[1] && ok[2] && ok[3] && mark.oldSize >= 0 && mark.finalSize > mark.oldSize;
}

} // namespace

QString nameFor(const QString &target)
{
    return target + QStringLiteral(".ekleniyor");
}

StoreStatus write(const QString &target, const os::FileIdentity &before, qint64 finalSize,
                  const FolderLock &lock)
{
    const QString name = nameFor(target);
    // One left by a write that failed to remove it is of no use any more: this append begins
    // from the file as it is now, which the caller has checked.
    QFile::remove(name);
    os::File file;
    if (const StoreStatus s = file.create(name, false); !s.ok())
        return s;
    const QByteArray text = QByteArray(Heading) + ' ' + QByteArray::number(before.volume) + ' ' +
                            QByteArray::number(before.index) + ' ' +
                            QByteArray::number(before.size) + ' ' + QByteArray::number(finalSize) +
                            '\n';
    StoreStatus s = file.write(QByteArrayView(text));
    if (s.ok())
        s = file.syncData();
    // The mark must outlast a power cut as surely as the line it stands for.
    if (s.ok()) {
        if (const int e = lock.syncFolder(); e != 0)
            s = {StoreError::IoError, e};
    }
    if (!s.ok()) {
        file.close();
        QFile::remove(name);
    }
    return s;
}

void remove(const QString &target)
{
    QFile::remove(nameFor(target));
}

qint64 rollBack(const QString &target)
{
    const QString name = nameFor(target);
    Mark mark;
    if (!readMark(name, mark))
        return 0;
    qint64 cut = 0;
    os::File file;
    os::FileIdentity now;
    // Only the very file the append wrote to, and only while it ends inside the line: a file
    // replaced since, or one that holds the whole line (and perhaps more after it), stays.
    if (!file.open(target, os::File::Mode::Append).ok() || !file.identity(now).ok())
        return 0; // a file that cannot be written now may be later: the mark stays
    if (now.volume == mark.volume && now.index == mark.index && now.size > mark.oldSize &&
        now.size < mark.finalSize) {
        if (!file.truncate(mark.oldSize).ok() || !file.syncData().ok())
            return 0; // the mark stays, and the next read tries again
        cut = now.size - mark.oldSize;
    }
    file.close();
    QFile::remove(name);
    return cut;
}

} // namespace tevran::appendmark
