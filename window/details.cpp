// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Showing the chosen entry in the details box and the editor boxes.

#include "detailsbox.h"
#include "tevran.h"
#include "tolerant.h"
#include "wordlistmodel.h"

#include <QLineEdit>
#include <optional>

namespace tevran {

namespace {

// The most characters the three editor boxes take from one entry. A single-line box lays its
// whole text out again at every key: about 40 ms for this much, half a second for a megabyte.
constexpr qsizetype LongestEditedEntry = 100000;

} // namespace

void TEVRAN::holdBackDetails(bool heldBack)
{
    m_heldBackWord = heldBack ? m_text3->text() : QString();
    m_text4->setEnabled(!heldBack);
    m_text5->setEnabled(!heldBack);
}

void TEVRAN::List1_Click()
{
    m_text1->setText(selectedText());
    KELIME_GOSTER();
}

void TEVRAN::KELIME_GOSTER()
{
    Tolerant run;
    run.step(Failure::Unexpected, [&] { m_toolkit.setBusy(true); });
    run.step(Failure::Unexpected, [&] {
        m_text2->setText(QString());
        m_text3->setText(QString());
        m_text4->setText(QString());
        m_text5->setText(QString());
        holdBackDetails(false);
        m_editorEntry.reset();
        m_detailsWord.clear();
    });
    run.step(Failure::Unexpected, [&] { m_toolkit.setBusy(true); });

    // The bucket is chosen by the list item, the entries in it by the search box.
    bool found = false;
    bool tooLongToEdit = false;
    run.step(Failure::NoBucket, [&] {
        found = m_store.hasBucket(selectedText());
        return found;
    });
    if (found) {
        run.step(Failure::Unexpected, [&] {
            // The boxes are filled once at the end: with many equal words, setting them at
            // every match would copy the growing details text again and again. The fields are
            // read where the store decoded them; the editor boxes take each field from the last
            // entry that has it, read again once the walk is done.
            QString details;
            std::optional<EntryId> last, lastFirst, lastSecond;
            qsizetype lastBlock = -1; // where the block of the entry the editor boxes get starts
            m_store.visitEntriesOf(selectedText(), m_text1->text(),
                                   [&](EntryId id, const QList<QStringView> &fields) {
                                       lastBlock = details.size();
                                       details += fields[0];
                                       details += u":\r\n";
                                       if (fields.size() > 1) {
                                           details += fields[1];
                                           details += u"\r\n";
                                           lastFirst = id;
                                       }
                                       if (fields.size() > 2) {
                                           details += fields[2];
                                           details += u"\r\n";
                                           lastSecond = id;
                                       }
                                       last = id;
                                   });
            const auto field = [&](const std::optional<EntryId> &id, qsizetype n) {
                return id ? std::optional<QString>(m_store.entry(*id).fields[n]) : std::nullopt;
            };
            const std::optional<QString> word = field(last, 0);
            const std::optional<QString> first = field(lastFirst, 1);
            const std::optional<QString> second = field(lastSecond, 2);
            // The editor boxes hold the last entry: its block is brought into view.
            m_text2->setText(details, lastBlock);
            if (last)
                m_detailsWord = m_text1->text();
            const qsizetype editorLength = (word ? word->size() : 0) + (first ? first->size() : 0) +
                                           (second ? second->size() : 0);
            // The editor boxes hold a field whole or not at all: a cut one could be saved back.
            // The word alone goes to the word box, so that the entry can still be deleted.
            if (editorLength > LongestEditedEntry) {
                tooLongToEdit = true;
                if (word && word->size() <= LongestEditedEntry) {
                    m_text3->setText(*word);
                    holdBackDetails(true);
                }
                return;
            }
            if (word)
                m_text3->setText(*word);
            if (first)
                m_text4->setText(*first);
            if (second)
                m_text5->setText(*second);
            m_editorEntry = last;
        });
    }
    run.step(Failure::Unexpected, [&] { showTotal(); });
    run.step(Failure::Unexpected, [&] { m_toolkit.setBusy(false); });
    if (tooLongToEdit)
        m_toolkit.message(
            QStringLiteral("Bu kayıt düzenleme kutularına alınamayacak kadar uzun (%1 karakterden "
                           "uzun); yalnızca ayrıntılar kutusunda gösterildi. Silmek için listede "
                           "Delete tuşuna basın.")
                .arg(LongestEditedEntry));
    if (run.failed())
        m_toolkit.message(QStringLiteral("HATAKODU=") + QString::number(run.lastFailureNumber()));
}

} // namespace tevran
