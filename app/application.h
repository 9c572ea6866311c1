// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QApplication>

namespace tevran {

/// The program's application object: when memory runs out inside the handling of a key, a
/// click or a drawing, the user reads "Bellek yetmedi" and the window goes on, instead of the
/// program aborting.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    /// Starts the threads Qt draws large areas with, once and for the whole run, with small
    /// stacks. Qt hands pieces of a drawing to them and waits for the pieces; a thread that
    /// could not be started later, with little memory left, would keep it waiting for good.
    /// False when not one could be started.
    static bool startDrawingThreads();

private:
    void tellOutOfMemory();
    bool m_telling = false;
};

} // namespace tevran
