// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QString>
#include <QStringList>

namespace tevran {

/// The folder the program keeps its dictionary in, chosen once before the window is made: the
/// folder it starts in, as a rule. Started in its own installed folder (TEVRAN.exe
/// double-clicked under Program Files, where a user cannot make a file), it works in
/// Documents\TEVRAN instead, made when missing, as the installer's shortcuts start it.
class StartFolder
{
public:
    /// The folder to work in, from the folder started in, the program's own folder, the folders
    /// the installer recorded the program in and the user's documents folder.
    static QString choose(const QString &working, const QString &program,
                          const QStringList &installed, const QString &documents);

    /// Applies the rule to this run (on Windows; elsewhere the working folder is the rule):
    /// moves the working folder when it says so. A Documents\TEVRAN that cannot be made leaves
    /// the working folder as it is, and the start-up says that the file cannot be made.
    static void apply();
    /// True when apply() moved the working folder, so that F1 can say why.
    static bool moved();
};

} // namespace tevran
