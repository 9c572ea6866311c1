// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Start-up, the "Tümünü göster" listing, and ending the program.

#include "saving.h"
#include "tevran.h"
#include "tolerant.h"
#include "wordlistmodel.h"

#include <QLineEdit>

namespace tevran {

void TEVRAN::Form_Load(bool again)
{
    Tolerant run;
    run.step(Failure::Unexpected, [&] { m_toolkit.setBusy(true); });
    // Reading numbers the entries afresh: the editor boxes no longer hold a known one.
    m_editorEntry.reset();
    // A store that could not read the whole file refuses to rewrite it, which would drop the
    // rest.
    EntryStore::LoadReport report;
    run.step(Failure::FileRead, [&] {
        report = again ? m_store.readAgain() : m_store.load();
        return report.status.ok();
    });
    run.step(Failure::Unexpected, [&] { showTotal(); });
    run.step(Failure::Unexpected, [&] { m_toolkit.setBusy(false); });
    if (report.cutBack > 0)
        m_toolkit.message(cutAdditionNote());
    // With what another program's change dropped (F5 after it), and the offer to convert a
    // file saved as UTF-8.
    tellReadFindings(!report.status.ok() ? loadFailedMessage(report.status, report.missing)
                     : run.failed()      ? QStringLiteral("TEVRAN.TXT dosyası bulunamadı!")
                                         : QString(),
                     report.utf8);
    // Every word at start-up, where the search box is empty; after reading the file again, the
    // list the search box asks for.
    listBySearchBox();
}

void TEVRAN::Form_KeyDown(int keyCode, int shift)
{
    if (keyCode == KeyF1) {
        showHelp();
    } else if (keyCode == KeyF3) {
        // All of the text, however long, so that typing replaces it.
        m_text1->setFocus();
        m_text1->selectAll();
    } else if (keyCode == KeyF4) {
        m_text6->setFocus();
        m_text6->selectAll();
    } else if (keyCode == KeyF5) {
        YENIDEN_OKU();
    } else if (keyCode == KeyZ && shift == CtrlMask) {
        GERI_AL();
    } else if ((keyCode == KeyY && shift == CtrlMask) ||
               (keyCode == KeyZ && shift == (CtrlMask | ShiftMask))) {
        YINELE();
    }
}

void TEVRAN::Command6_Click()
{
    showAll();
}

void TEVRAN::showAll()
{
    m_toolkit.setBusy(true);
    m_listing = {Listing::Kind::All, {}};
    showListing(m_store.listAll());
    m_toolkit.setBusy(false);
    prepareNextKeys(0);
}

void TEVRAN::Command2_Click()
{
    // Every change was written when it was made: nothing to ask, nothing to save. One more
    // look carries over what a program that opened the file before the last rewrite wrote
    // into the old version since, which would otherwise be lost with it.
    m_store.changedOnDisk();
    close();
    m_toolkit.endProgram();
}

void TEVRAN::Label3_Click()
{
    setWindowTitle(QStringLiteral("True"));
}

} // namespace tevran
