// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "editsupport.h"

#include "modeoverrides.h"
#include "tevran.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace tevran {

// Puts a window, its file or the process into the states the window tests need, from filled editor
// boxes to faults in saving and reading. saveUnderFault runs the caller's save inside the chosen
// fault, with FileSizeLimit for the limit, and fileBytesOf and replaceFile for a swapped file.
// Set-up that fails is reported by false, null or isArmed, so a test can tell it from the
// behaviour it checks.
QLineEdit *box(WindowFixture &f, const char *name)
{
    return f.control<QLineEdit>(name);
}

void fillEditor(WindowFixture &f, const QString &w, const QString &d1, const QString &d2)
{
    box(f, "Text3")->setText(w);
    box(f, "Text4")->setText(d1);
    box(f, "Text5")->setText(d2);
}

void addSaveFaultRows()
{
    QTest::addColumn<SaveFault>("fault");
    QTest::addColumn<QString>("reason");
    QTest::addRow("file-size limit")
        << SaveFault::FileSizeLimit << QStringLiteral("Dosya boyutu sınırı aşıldı.");
    QTest::addRow("start-up read only part of the file")
        << SaveFault::StartupIncomplete
        << QStringLiteral("Dosyanın tamamı okunamadı; kaydedilirse okunamayan satırlar silinir. "
                          "Önce F5 ile yeniden okuyun.");
}

bool saveUnderFault(SaveFault fault, const QString &path, QByteArray &onDisk,
                    const std::function<void()> &save)
{
    if (fault == SaveFault::FileSizeLimit) {
        // The limit ends with this block, after save has returned, so the caller can write files
        // normally again.
        FileSizeLimit limit(8);
        if (!limit.isArmed())
            return false;
        save();
        return true;
    }
    if (fault == SaveFault::Replaced) {
        // Only this fault changes onDisk; for the others the caller's own bytes remain the
        // expected content.
        onDisk = fileBytesOf({QStringLiteral("KALEM\tbaşkası\t")});
        if (!replaceFile(path, onDisk))
            return false;
    }
    save();
    return true;
}

QStringList memoryLines(TEVRAN &window)
{
    QStringList lines;
    const Dictionary &dictionary = window.store().dictionary();
    dictionary.forEachEntry([&](EntryId id) { lines.append(dictionary.line(id)); });
    return lines;
}

QByteArray fileBytesOf(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += cp1254Bytes(line) + "\r\n";
    return bytes;
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (::getrlimit(RLIMIT_FSIZE, &m_old) != 0)
        return;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    rlimit limit = m_old;
    limit.rlim_cur = rlim_t(bytes);
    m_armed = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    // The limit goes before the handler, so at no moment is the low limit in force with the
    // signal's old action.
    if (m_armed)
        ::setrlimit(RLIMIT_FSIZE, &m_old);
    if (m_oldHandler != SIG_ERR)
        std::signal(SIGXFSZ, m_oldHandler);
}

std::unique_ptr<WindowFixture> startWithUnreadLines(DictionaryFolder &folder,
                                                    const QStringList &unreadLines)
{
    if (!QDir().mkdir(folder.path()))
        return nullptr;
    auto f = std::make_unique<WindowFixture>(folder.path());
    // The order matters: the window must have failed to read while the directory stood there, and
    // the directory must be gone before a file can take its place.
    if (!f->show() || f->window->store().readWhole() || !QDir().rmdir(folder.path()) ||
        !folder.writeLines(unreadLines))
        return nullptr;
    f->toolkit.reset();
    return f;
}

bool withUnreadableFolder(const QString &folder, const std::function<void()> &action)
{
    const QByteArray path = QFile::encodeName(folder);
    // The action runs on this thread, and so does every call of the store it makes.
    if (::chmod(path.constData(), 0333) != 0 || !faults::overrideModes(false))
        return false;
    action();
    // The result is kept for later so that the folder gets its mode back even when this call
    // fails.
    const bool back = faults::overrideModes(true);
    return ::chmod(path.constData(), 0755) == 0 && back;
}

bool replaceFile(const QString &path, const QByteArray &bytes)
{
    const QString fresh = path + QStringLiteral(".yeni");
    QFile file(fresh);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    // Closing flushes Qt's buffer, so the new file is complete before it takes over the name.
    file.close();
    // The C function replaces an existing target, which QFile::rename refuses to do.
    return std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) ==
           0;
}

} // namespace tevran
