// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "application.h"
#include "qttoolkit.h"
#include "runningmark.h"
#include "startfolder.h"
#include "tevran.h"
#include "version.h"
#include "wholecaptionstyle.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <new>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

int run(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // Past a file-size limit a write must fail with an error the program reports, not kill it.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef __GLIBC__
    // The threads that file the words at start-up and gather a rewrite share one heap besides
    // the program's own: each thread's heap of its own stays with the program once the thread
    // has ended, holding megabytes it never needs again.
    mallopt(M_ARENA_MAX, 2);
#endif
    tevran::Application::prepareThreads();
    tevran::Application app(argc, argv);
    tevran::Application::startDrawingThreads();
    tevran::Application::startAccessibility();
    QCoreApplication::setApplicationName(QStringLiteral("TEVRAN"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TEVRAN_VERSION_TEXT));
    // A Wayland compositor matches the window with its desktop entry, and so with its icon, by
    // this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tevran.Tevran"));

    // The program speaks Turkish whatever the locale, and so do Qt's own texts (the text boxes'
    // context menus). The Windows program's Qt folders are its own resources (app/qt.conf).
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_tr"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);

    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        const QString file = QStringLiteral(":/icons/tevran-%1.png").arg(size);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);

    QApplication::setStyle(tevran::makeProgramStyle(QApplication::style()->name()));

    tevran::markRunning();
    tevran::StartFolder::apply();
    tevran::QtToolkit toolkit;
    tevran::TEVRAN window(toolkit);
    window.load();
    window.show(); // opens maximised
    tevran::Application::startedUp();
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    // Memory that runs out before the window is up ends the program with a word on why; once
    // it is up, the application object tells it and the window goes on.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        tevran::Application::tellOutOfMemoryAtStart();
        return 1;
    }
}
