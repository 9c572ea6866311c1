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

    /// Called first in main: every thread the program or Qt starts gets a small stack, and
    /// until startedUp() a Qt thread that cannot start, or a fatal error of Qt's, ends the
    /// program with a message instead of a wait without end or an abort.
    static void prepareThreads();

    /// Starts the few threads Qt draws large areas with, once and for the whole run, with
    /// small stacks. Qt hands pieces of a drawing to them and waits for the pieces; a thread
    /// that could not be started later, with little memory left, would keep it waiting for
    /// good, so none is started after this.
    static void startDrawingThreads();

    /// Sets up the accessibility bridge while the room kept for it is free: it starts a thread
    /// of its own and waits for it without a deadline.
    static void startAccessibility();

    /// The window is up: from now on Qt's messages take their usual way.
    static void startedUp();

    /// The message when memory runs out before the window is up.
    static void tellOutOfMemoryAtStart();

private:
    void tellOutOfMemory();
    void redrawLater();
    bool m_telling = false;
    bool m_redrawing = false;
};

} // namespace tevran
