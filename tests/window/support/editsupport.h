// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>

class QLineEdit;

namespace tevran {

class DictionaryFolder;
class TEVRAN;
struct WindowFixture;

/// Counts the paint events of the widget it is installed on as an event filter.
struct PaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

/// A text box of the window by its object name.
QLineEdit *box(WindowFixture &f, const char *name);

/// Sets the three editor boxes: word, first detail, second detail.
void fillEditor(WindowFixture &f, const QString &w, const QString &d1, const QString &d2);

/// The real faults a rewrite is tested against; each fails for root too.
enum class SaveFault
{
    FileSizeLimit,
    Replaced,
    StartupIncomplete
};

/// The rows "fault" (SaveFault) and "reason" (the Turkish reason the message must give). A file
/// replaced by another program is not among them: it is asked about, not told (tst_history).
void addSaveFaultRows();

/// Runs save (the handler that rewrites) under a file-size limit, or after another program has
/// replaced the file at path; for StartupIncomplete the fault was made at start-up already.
/// onDisk becomes what the file must still hold afterwards. False when the fault could not be
/// set up.
bool saveUnderFault(SaveFault fault, const QString &path, QByteArray &onDisk,
                    const std::function<void()> &save);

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

/// Runs action while the folder can be written but not read (mode 0333), root having given up
/// passing over modes meanwhile: the folder then cannot be opened to sync a rename in it.
bool withUnreadableFolder(const QString &folder, const std::function<void()> &action);

/// Puts a new file with these bytes in the place of path, as another program saving it would:
/// written beside it, then renamed over it.
bool replaceFile(const QString &path, const QByteArray &bytes);

} // namespace tevran
