#include "editsupport.h"

#include "tevran.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <cstdio>

namespace tevran {

QStringList memoryLines(TEVRAN &window)
{
    QStringList lines;
    const Dictionary &dictionary = window.dictionary();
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
    rlimit limit = m_old;
    limit.rlim_cur = rlim_t(bytes);
    m_armed = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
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
    if (!f->show() || !f->window->loadIncomplete() || !QDir().rmdir(folder.path()) ||
        !folder.writeLines(unreadLines))
        return nullptr;
    f->toolkit.reset();
    return f;
}

bool replaceFile(const QString &path, const QByteArray &bytes)
{
    const QString fresh = path + QStringLiteral(".yeni");
    QFile file(fresh);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) ==
           0;
}

} // namespace tevran
