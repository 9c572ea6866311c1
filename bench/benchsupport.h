// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace tevran::bench {

/// The dictionary a benchmark run measures: --dict=FILE, or --entries=N to generate one into a
/// temporary folder (what the quick run of the tests uses).
struct Setup
{
    QString dictPath;
    std::unique_ptr<QTemporaryDir> generated;
};

/// Reads the options Google Benchmark left on the command line. On a wrong or missing option
/// prints the usage and returns false.
bool parseArgs(int argc, char **argv, Setup &setup);

/// A fresh folder beside the measured dictionary (so on the same disk) holding a copy of it as
/// TEVRAN.TXT; removed with everything in it when it goes.
class WorkDir
{
public:
    explicit WorkDir(const QString &dictPath);

    bool isValid() const;
    QString path() const;
    QString file() const;

private:
    QTemporaryDir m_dir;
    bool m_copied = false;
};

/// Runs the registered benchmarks with the console report. Returns the exit status: 1 when any
/// benchmark reported an error, so that a quick run in the tests fails on it.
int runBenchmarks();

/// A word in the middle of the given bucket of the file, as Windows-1254 bytes: something a
/// user would click in a large bucket.
QByteArray middleWordOf(const QString &dictPath, unsigned char letter);

} // namespace tevran::bench
