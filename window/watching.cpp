// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "saving.h"
#include "tevran.h"
#include "wordlistmodel.h"

#include <QApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <algorithm>

namespace tevran {

namespace {

/// How long a burst of another program's writes is gathered before the file is read again.
constexpr int FollowDelayMs = 300;
/// The longest a steady writer can keep the list from following it: each change restarts the
/// gathering, but never past this time since the first change not read yet.
constexpr int LongestFollowDelayMs = 1000;

} // namespace

void TEVRAN::watchFile()
{
    m_watcher = new QFileSystemWatcher(this);
    m_followTimer = new QTimer(this);
    m_followTimer->setSingleShot(true);
    m_followTimer->setInterval(FollowDelayMs);
    connect(m_followTimer, &QTimer::timeout, this, &TEVRAN::followFile);
    const auto changed = [this] {
        if (!m_followTimer->isActive())
            m_burstClock.start();
        const qint64 left = LongestFollowDelayMs - m_burstClock.elapsed();
        m_followTimer->start(int(std::clamp<qint64>(left, 0, FollowDelayMs)));
    };
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    // A program that saves by renaming a new file over the old one changes the folder, and
    // the watch on the old file goes with it.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);
    const QFileInfo file(m_store.absolutePath());
    m_watcher->addPath(file.absolutePath());
    if (file.exists())
        m_watcher->addPath(file.absoluteFilePath());
}

void TEVRAN::followFile()
{
    const QString path = m_store.absolutePath();
    if (QFileInfo::exists(path) && !m_watcher->files().contains(path))
        m_watcher->addPath(path);
    // Not in the middle of something: a question being asked, a write waiting for its turn.
    // The entries a walk of questions holds must stay the ones it asks about.
    if (m_waitingForLock || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget()) {
        m_followTimer->start(FollowDelayMs);
        return;
    }
    if (!m_store.changedOnDisk())
        return; // this program's own write
    const std::optional<QStringList> held = editorFields();
    const ListPlace place = listPlace();
    m_words->clear();
    const EntryStore::LoadReport report = m_store.readAgain();
    showFileReadAgain(held, place);
    tellReadFindings(report.status.ok() ? QString()
                                        : loadFailedMessage(report.status, report.missing));
    if (report.status.ok())
        showFollowedNote();
}

} // namespace tevran
