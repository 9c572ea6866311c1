// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "benchsupport.h"

#include "gendict.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace tevran::bench {

// Gives the benchmark programs what they share: the choice of dictionary, a private copy of it for
// operations that write, a sample word, and a run whose exit status reflects errors. Parsing comes
// first, because it fills the path the other helpers are given. It must follow Google Benchmark's
// own initialisation, since an option it does not know is refused. A generated dictionary lives in
// a temporary folder owned by the Setup, so the Setup must outlast every use of the path.
bool parseArgs(int argc, char **argv, Setup &setup)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strncmp(arg, "--dict=", 7) == 0) {
            setup.dictPath = QString::fromLocal8Bit(arg + 7);
        } else if (std::strncmp(arg, "--entries=", 10) == 0) {
            bool ok = false;
            const qlonglong n = QByteArray(arg + 10).toLongLong(&ok);
            if (!ok || n < 0)
                break;
            setup.generated = std::make_unique<QTemporaryDir>(
                QDir::current().filePath(QStringLiteral("bench-XXXXXX")));
            setup.dictPath = setup.generated->filePath(QStringLiteral("TEVRAN.TXT"));
            const QString reason = gendict::writeFile(n, setup.dictPath);
            if (!reason.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(reason));
                return false;
            }
        } else {
            std::fprintf(stderr,
                         "bilinmeyen se\xC3\xA7"
                         "enek: %s\n",
                         arg);
            // Drops even a path set by an earlier option, so that the check below prints the usage
            // and fails.
            setup.dictPath.clear();
            break;
        }
    }
    if (setup.dictPath.isEmpty() || !QFileInfo(setup.dictPath).isFile()) {
        std::fprintf(stderr,
                     "kullan\xC4\xB1m: %s --dict=DOSYA | --entries=N "
                     "[Google Benchmark se\xC3\xA7"
                     "enekleri]\n",
                     argv[0]);
        return false;
    }
    return true;
}

WorkDir::WorkDir(const QString &dictPath)
    : m_dir(QFileInfo(dictPath).absoluteDir().filePath(QStringLiteral("work-XXXXXX")))
{
    // The copy is tried only when the folder exists; file() can be used here because m_dir is
    // already constructed.
    m_copied = m_dir.isValid() && QFile::copy(dictPath, file());
}

bool WorkDir::isValid() const
{
    return m_copied;
}

QString WorkDir::path() const
{
    return m_dir.path();
}

QString WorkDir::file() const
{
    return m_dir.filePath(QStringLiteral("TEVRAN.TXT"));
}

namespace {

class ErrorCountingReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal, so that a log stays readable.
    ErrorCountingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        // SkipWithError in a benchmark is what sets this flag; the base class still prints the
        // runs.
        for (const Run &run : runs)
            errors += run.error_occurred ? 1 : 0;
        ConsoleReporter::ReportRuns(runs);
    }
    int errors = 0;
};

} // namespace

int runBenchmarks()
{
    ErrorCountingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.errors > 0 ? 1 : 0;
}

QByteArray middleWordOf(const QString &dictPath, unsigned char letter)
{
    QFile file(dictPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<QByteArray> words;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // Without the cast, a letter such as 0xC7 would be negative where char is signed and never
        // match.
        if (!line.isEmpty() && uchar(line[0]) == letter) {
            // The word ends at the first TAB, or at the line's end when there is none.
            qsizetype end = 0;
            while (end < line.size() && line[end] != '\t' && line[end] != '\r' && line[end] != '\n')
                ++end;
            words.push_back(line.left(end));
        }
    }
    // Words stay in file order, repeats included: of five, index 2 is returned.
    return words.empty() ? QByteArray() : words[words.size() / 2];
}

} // namespace tevran::bench
