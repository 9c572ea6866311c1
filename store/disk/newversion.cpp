// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// What the two twins of the new version share: how its name and its old file's name are made,
// and how the versions left beside the file are found again and settled.
#include "newversion.h"

#include "folderlock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <vector>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tevran {

using namespace Qt::StringLiterals;

namespace {

const QString NewMark = QStringLiteral(".yeni-");
const QString OldMark = QStringLiteral(".eski-");
// Letters and digits by turns, a shape no word a user gives a file of their own takes
// ("TEVRAN.TXT.yeni-notlar" is theirs, not a leftover).
constexpr int LetterDigitPairs = 4;

/// A version found beside the file: its name, whether it is the old file a replace moved
/// aside, and the letters it shares with its partner.
struct Version
{
    QString name;
    bool backup = false;
    QString letters;
    QDateTime modified;
    bool whole = false;
};

} // namespace

QString NewVersion::candidateName(const QString &target)
{
    QString name = target + NewMark;
    for (int i = 0; i < LetterDigitPairs; ++i) {
        name += QChar(u'a' + QRandomGenerator::global()->bounded(26));
        name += QChar(u'0' + QRandomGenerator::global()->bounded(10));
    }
    return name;
}

QString NewVersion::backupName(const QString &newVersionName)
{
    const qsizetype at = newVersionName.lastIndexOf(NewMark);
    return newVersionName.left(at) + OldMark + newVersionName.mid(at + NewMark.size());
}

namespace {
// A name of that shape made by another user, or a link, is not what this TEVRAN left: another
// user's file is never put back in the dictionary's place, nor removed.
bool isOwnFile(const QFileInfo &file)
{
    if (file.isSymLink())
        return false;
#ifdef Q_OS_UNIX
    return file.ownerId() == ::geteuid();
#else
    return true;
#endif
}
} // namespace

NewVersion::Settled NewVersion::settleLeftovers(const QString &target, const FolderLock &lock)
{
    Settled settled;
    // Without the lock another TEVRAN may be writing its new version right now: it is not
    // a leftover, and neither is the old file it moved aside for an instant.
    if (!lock.held())
        return settled;
    const QFileInfo info(target);
    const QRegularExpression shape(u"^"_s + QRegularExpression::escape(info.fileName()) +
                                   u"\\.(yeni|eski)-((?:[a-z][0-9]){%1})$"_s.arg(LetterDigitPairs));
    QDir folder = info.absoluteDir();
    std::vector<Version> versions;
    const QStringList names = folder.entryList(
        QStringList{info.fileName() + NewMark + u'*', info.fileName() + OldMark + u'*'},
        QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = shape.match(name);
        if (m.hasMatch() && isOwnFile(QFileInfo(folder.filePath(name))))
            versions.push_back({name, m.captured(1) == u"eski", m.captured(2),
                                QFileInfo(folder.filePath(name)).lastModified(), false});
    }
    if (versions.empty()) {
        settled.clean = true;
        return settled;
    }
    // The old file is whole: a replace moved it aside as it was. A new version is whole when
    // its old file went aside, since the replace that moves it begins only once the new one is
    // written and synced; one alone may have been cut by a kill while it was written.
    for (Version &v : versions)
        v.whole = v.backup || std::any_of(versions.begin(), versions.end(), [&](const Version &o) {
                      return o.backup && o.letters == v.letters;
                  });

    if (!os::probe(target).exists()) {
        // The newest first, and of one replace the new version before its old file.
        std::vector<const Version *> whole;
        for (const Version &v : versions)
            if (v.whole)
                whole.push_back(&v);
        std::sort(whole.begin(), whole.end(), [](const Version *a, const Version *b) {
            return a->modified != b->modified ? a->modified > b->modified : !a->backup && b->backup;
        });
        for (const Version *v : whole) {
            if (moveInto(folder.filePath(v->name), target)) {
                settled.putBack = v->name;
                (void)lock.syncFolder();
                break;
            }
        }
    }
    // Only beside a file that is there and holds something: an empty one may be a file made
    // for want of the dictionary, which then still lies beside it.
    const os::PathStatus now = os::probe(target);
    if (!now.status.ok() || now.identity.size == 0)
        return settled;
    // A new version not known to be whole that holds more than twice what the file does stays:
    // it may be all that is left of a dictionary whose file another program emptied or cut
    // down. One a kill cut short holds about as much as the file, and goes.
    qsizetype kept = 0;
    for (const Version &v : versions) {
        if (v.name == settled.putBack)
            continue;
        if (!v.whole && QFileInfo(folder.filePath(v.name)).size() > 2 * now.identity.size) {
            ++kept;
            continue;
        }
        if (folder.remove(v.name))
            ++settled.removed;
    }
    settled.clean =
        kept == 0 && settled.removed == qsizetype(versions.size()) - !settled.putBack.isEmpty();
    return settled;
}

} // namespace tevran
