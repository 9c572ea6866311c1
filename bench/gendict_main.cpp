// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// gendict [--shuffled] N FILE [SEED]: writes a deterministic dictionary of N entries to FILE,
// in the order the program writes its file, or with --shuffled in random line order.
#include "gendict.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QTextStream err(stderr);
    auto layout = tevran::gendict::Layout::Buckets;
    if (args.size() > 1 && args[1] == u"--shuffled"_s) {
        layout = tevran::gendict::Layout::Shuffled;
        args.removeAt(1);
    }
    bool okN = args.size() == 3 || args.size() == 4;
    const qlonglong n = okN ? args[1].toLongLong(&okN) : 0;
    bool okSeed = true;
    const qulonglong seed = args.size() == 4 ? args[3].toULongLong(&okSeed) : 1254;
    if (!okN || n < 0 || !okSeed) {
        err << u"kullanım: gendict [--shuffled] N DOSYA [TOHUM]\n"_s;
        return 2;
    }
    const QString reason = tevran::gendict::writeFile(n, args[2], seed, layout);
    if (!reason.isEmpty()) {
        err << args[2] << u": yazılamadı: "_s << reason << u"\n"_s;
        return 1;
    }
    return 0;
}
