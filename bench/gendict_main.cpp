// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// gendict [--shuffled] [--short] [--words LIST] N FILE [SEED]: writes a deterministic dictionary
// of N entries to FILE, in the order the program writes its file, or with --shuffled in random
// line order; with --short the details are a few short words, the second mostly empty, as in a
// person's own word list; with --words its head words are those of LIST (one a line,
// Windows-1254 upper case).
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
    auto details = tevran::gendict::Details::Long;
    QList<QByteArray> words;
    for (bool more = true; more && args.size() > 1;) {
        more = false;
        if (args[1] == u"--shuffled"_s) {
            layout = tevran::gendict::Layout::Shuffled;
            args.removeAt(1);
            more = true;
        } else if (args[1] == u"--short"_s) {
            details = tevran::gendict::Details::Short;
            args.removeAt(1);
            more = true;
        } else if (args[1] == u"--words"_s && args.size() > 2) {
            QString error;
            words = tevran::gendict::readWordList(args[2], &error);
            if (words.isEmpty()) {
                err << args[2] << u": kelime listesi okunamadı: "_s
                    << (error.isEmpty() ? u"boş"_s : error) << u"\n"_s;
                return 1;
            }
            args.remove(1, 2);
            more = true;
        }
    }
    bool okN = args.size() == 3 || args.size() == 4;
    const qlonglong n = okN ? args[1].toLongLong(&okN) : 0;
    bool okSeed = true;
    const qulonglong seed = args.size() == 4 ? args[3].toULongLong(&okSeed) : 1254;
    if (!okN || n < 0 || !okSeed) {
        err << u"kullanım: gendict [--shuffled] [--short] [--words LİSTE] N DOSYA [TOHUM]\n"_s;
        return 2;
    }
    const QString reason = tevran::gendict::writeFile(n, args[2], seed, layout, words, details);
    if (!reason.isEmpty()) {
        err << args[2] << u": yazılamadı: "_s << reason << u"\n"_s;
        return 1;
    }
    return 0;
}
