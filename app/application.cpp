// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "application.h"

#include <QAccessible>
#include <QBackingStore>
#include <QImage>
#include <QMessageBox>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#ifdef __GLIBC__
#include <pthread.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace tevran {

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

namespace {

/// Whether a widget's window has a picture to be drawn into. With too little memory its
/// backing store has none, and Qt then draws a text box's cursor with no painter and crashes.
bool canDraw(QObject *receiver)
{
    if (!receiver->isWidgetType())
        return true;
    QBackingStore *store = static_cast<QWidget *>(receiver)->window()->backingStore();
    if (!store)
        return true;
    QPaintDevice *device = store->paintDevice();
    return device &&
           (device->devType() != QInternal::Image || !static_cast<QImage *>(device)->isNull());
}

} // namespace

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        if (event->type() == QEvent::Paint && !canDraw(receiver)) {
            redrawLater();
            return true;
        }
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc &) {
        // What was being done is not done; the store puts back any change it could not write.
        // The message comes once the handling has unwound, not from inside it.
        if (!m_telling) {
            m_telling = true;
            try {
                QTimer::singleShot(0, this, [this] { tellOutOfMemory(); });
            } catch (const std::bad_alloc &) {
                m_telling = false;
            }
        }
        return false;
    }
}

void Application::redrawLater()
{
    if (m_redrawing)
        return;
    m_redrawing = true;
    // The windows are drawn again once memory may have come back.
    QTimer::singleShot(250, this, [this] {
        m_redrawing = false;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible())
                window->update();
    });
}

void Application::tellOutOfMemory()
{
    try {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("TEVRAN PROGRAMI"),
                        QStringLiteral("Bellek yetmedi; son isteğiniz (tuş, tıklama ya da "
                                       "değişiklik) yerine getirilemedi. Sözlükte kaydedilmiş "
                                       "her değişiklik dosyadadır."),
                        QMessageBox::Ok);
        box.exec();
    } catch (const std::bad_alloc &) {
    }
    m_telling = false;
}

namespace {

/// How many threads Qt may draw with: the pieces of one window's drawing need no more.
constexpr int DrawingThreads = 4;
/// The stack of every thread not given one of its own: the program's threads and Qt's need far
/// less than the 8 MiB the system reserves for each by default.
constexpr size_t ThreadStack = 512 * 1024;
#ifdef Q_OS_LINUX
/// Address space kept from the start for the accessibility bridge's thread and its set-up.
constexpr size_t AccessibilityRoom = 2 * 1024 * 1024;
void *g_accessibilityRoom = nullptr;
#endif

std::atomic<bool> g_startingUp{false};
QtMessageHandler g_qtMessages = nullptr;

void startUpMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    try {
        if (g_qtMessages)
            g_qtMessages(type, context, message);
    } catch (const std::bad_alloc &) {
    }
    if (!g_startingUp)
        return;
    // Whoever started a Qt thread that could not start waits for it without a deadline (the
    // accessibility's D-Bus set-up does), and Qt aborts after a fatal error: before the window
    // is up and before anything is written, the program ends here with a word on why.
    if (type == QtWarningMsg && message.startsWith(u"QThread::start")) {
        Application::tellOutOfMemoryAtStart();
        std::_Exit(1);
    }
    if (type == QtFatalMsg) {
        std::fputs("TEVRAN: Pencere açılamadı.\n", stderr);
        std::_Exit(1);
    }
}

} // namespace

void Application::prepareThreads()
{
#ifdef __GLIBC__
    pthread_attr_t attributes;
    if (::pthread_getattr_default_np(&attributes) == 0) {
        if (::pthread_attr_setstacksize(&attributes, ThreadStack) == 0)
            ::pthread_setattr_default_np(&attributes);
        ::pthread_attr_destroy(&attributes);
    }
#endif
#ifdef Q_OS_LINUX
    void *room = ::mmap(nullptr, AccessibilityRoom, PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    g_accessibilityRoom = room == MAP_FAILED ? nullptr : room;
#endif
    g_startingUp = true;
    g_qtMessages = qInstallMessageHandler(startUpMessage);
}

void Application::startDrawingThreads()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = std::clamp(QThread::idealThreadCount(), 1, DrawingThreads);
    pool->setMaxThreadCount(threads);
    pool->setStackSize(256 * 1024);
    pool->setExpiryTimeout(-1);
    // Each task holds its thread until all have started, so that every one is a thread of its
    // own; one that cannot start ends the program (see startUpMessage). One that is slow to
    // start on a busy machine is waited for a while only: the semaphores outlive this call, as
    // its task may still be on its way to them.
    const auto started = std::make_shared<QSemaphore>();
    const auto release = std::make_shared<QSemaphore>();
    for (int i = 0; i < threads; ++i) {
        pool->start([started, release] {
            started->release();
            release->acquire();
        });
    }
    (void)started->tryAcquire(threads, 5000);
    release->release(threads);
}

void Application::startAccessibility()
{
#ifdef Q_OS_LINUX
    if (g_accessibilityRoom) {
        ::munmap(g_accessibilityRoom, AccessibilityRoom);
        g_accessibilityRoom = nullptr;
    }
#endif
    (void)QAccessible::isActive();
}

void Application::startedUp()
{
    g_startingUp = false;
    qInstallMessageHandler(g_qtMessages);
}

void Application::tellOutOfMemoryAtStart()
{
    std::fputs("TEVRAN: Bellek yetmedi; program başlatılamadı.\n", stderr);
}

} // namespace tevran
