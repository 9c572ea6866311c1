// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Starts the real window on a dictionary (offscreen) and, once every word is listed and the
// window has been drawn, prints the process's peak resident memory in KiB. One process per
// figure, so that nothing measured before counts.
#include "benchsupport.h"
#include "benchtoolkit.h"
#include "tevran.h"
#include "wordlistmodel.h"

#include <QApplication>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tevran::bench::Setup setup;
    if (!tevran::bench::parseArgs(argc, argv, setup))
        return 2;

    tevran::bench::BenchToolkit toolkit;
    tevran::TEVRAN window(toolkit, setup.dictPath);
    window.load();
    window.resize(1280, 800);
    window.show();
    QCoreApplication::processEvents();
    if (toolkit.messages > 0 || window.wordList().count() != window.store().TOPLAM()) {
        std::fprintf(stderr, "ba\xC5\x9Flang\xC4\xB1\xC3\xA7 tamamlanmad\xC4\xB1: %s\n",
                     qPrintable(toolkit.lastMessage));
        return 1;
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("entries %lld peak_rss_kib %ld\n", static_cast<long long>(window.store().TOPLAM()),
                usage.ru_maxrss);
    return 0;
}
