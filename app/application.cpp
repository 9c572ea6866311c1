// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "application.h"

#include <QMessageBox>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <memory>
#include <new>

namespace tevran {

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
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

bool Application::startDrawingThreads()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setStackSize(256 * 1024);
    pool->setExpiryTimeout(-1);
    // Each task holds its thread until all have started, so that every one is a thread of its
    // own; a thread that cannot start is waited for a short while only. The semaphores outlive
    // this call: a task of a thread that started late may still be on its way to them.
    const int threads = pool->maxThreadCount();
    const auto started = std::make_shared<QSemaphore>();
    const auto release = std::make_shared<QSemaphore>();
    for (int i = 0; i < threads; ++i) {
        pool->start([started, release] {
            started->release();
            release->acquire();
        });
    }
    const bool all = started->tryAcquire(threads, 1000);
    const int running = all ? threads : started->available();
    // The tasks of threads that did start end now; those of threads that could not start
    // never run, and nothing waits for them.
    release->release(threads);
    return running > 0;
}

} // namespace tevran
