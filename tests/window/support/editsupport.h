#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace tevran {

class DictionaryFolder;
class TEVRAN;
struct WindowFixture;

/// Every entry line in memory, bucket by bucket, as a rewrite would write them.
QStringList memoryLines(TEVRAN &window);

/// Lines as the file holds them: Windows-1254, each ended by CR LF.
QByteArray fileBytesOf(const QStringList &lines);

/// A file-size limit on this process for as long as the object lives: a write past it fails
/// with EFBIG, for root too. SIGXFSZ is ignored meanwhile, so the write fails instead of killing
/// the test; both are put back on destruction.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isArmed() const { return m_armed; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_ERR;
    bool m_armed = false;
};

/// A shown window whose start-up could not read its file (a directory stood in its place),
/// after which the folder holds a real file with lines the window never read. Null when the
/// folder could not be set up so.
std::unique_ptr<WindowFixture> startWithUnreadLines(DictionaryFolder &folder,
                                                    const QStringList &unreadLines);

/// Puts a new file with these bytes in the place of path, as another program saving it would:
/// written beside it, then renamed over it.
bool replaceFile(const QString &path, const QByteArray &bytes);

} // namespace tevran
