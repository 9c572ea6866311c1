// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "startfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace tevran {

namespace {

bool s_moved = false;

// Folder names as Windows compares them: either separator, no trailing one, any case. A
// backslash is a separator here on every system, so that the rule reads the same anywhere.
QString comparable(const QString &folder)
{
    return QDir::cleanPath(QString(folder).replace(u'\\', u'/')).toCaseFolded();
}

} // namespace

QString StartFolder::choose(const QString &working, const QString &program,
                            const QStringList &installed, const QString &documents)
{
    const QString here = comparable(working);
    if (working.isEmpty() || here != comparable(program) || documents.isEmpty())
        return working;
    for (const QString &folder : installed)
        if (!folder.isEmpty() && comparable(folder) == here)
            return QDir(documents).filePath(QStringLiteral("TEVRAN"));
    return working;
}

void StartFolder::apply()
{
#ifdef Q_OS_WIN
    // The installer records where it put the program in its entry of "Uygulamalar ve
    // Özellikler", for the whole machine or for one user.
    QStringList installed;
    for (const char16_t *root : {u"HKEY_LOCAL_MACHINE", u"HKEY_CURRENT_USER"}) {
        const QSettings entry(
            QStringView(root).toString() +
                QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TEVRAN"),
            QSettings::Registry64Format);
        installed << entry.value(QStringLiteral("InstallLocation")).toString();
    }
    const QString folder =
        choose(QDir::currentPath(), QCoreApplication::applicationDirPath(), installed,
               QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (folder != QDir::currentPath() && QDir().mkpath(folder) && QDir::setCurrent(folder))
        s_moved = true;
#endif
}

bool StartFolder::moved()
{
    return s_moved;
}

} // namespace tevran
