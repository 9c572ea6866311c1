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

// What the details box shows of a word's entries, and which entries the editor boxes take their
// fields from.
struct Shown
{
    QString details;
    qsizetype lastBlock = -1; // where the block of the entry the editor boxes get starts
    std::optional<EntryId> last, lastFirst, lastSecond;
};

// The entries of word in the bucket of bucketText. The text is built once: with many equal
// words, setting the box at every match would copy the growing text again and again. The fields
// are read where the store decoded them; the editor boxes take each field from the last entry
// that has it.
Shown entriesShown(EntryStore &store, const QString &bucketText, const QString &word)
{
    Shown shown;
    store.visitEntriesOf(bucketText, word, [&](EntryId id, const QList<QStringView> &fields) {
        shown.lastBlock = shown.details.size();
        shown.details += fields[0];
        shown.details += u":\r\n";
        if (fields.size() > 1) {
            shown.details += fields[1];
            shown.details += u"\r\n";
            shown.lastFirst = id;
        }
        if (fields.size() > 2) {
            shown.details += fields[2];
            shown.details += u"\r\n";
            shown.lastSecond = id;
        }
        shown.last = id;
    });
    return shown;
}

} // namespace

void TEVRAN::showDetailsAgain(const std::optional<QStringList> &held)
{
    if (m_detailsWord.isEmpty())
        return;
    // Boxes the user typed into keep the typing; only boxes that still show a gone entry as it
    // was are brought up to date.
    const bool editorAsHeld = !m_editorEntry && held && m_text3->text() == held->value(0) &&
                              m_text4->text() == held->value(1) &&
                              m_text5->text() == held->value(2);
    Shown shown = entriesShown(m_store, m_detailsWord, m_detailsWord);
    if (!shown.last) {
        m_text2->setText(QString());
        m_detailsWord.clear();
        if (editorAsHeld) {
            m_text3->setText(QString());
            m_text4->setText(QString());
            m_text5->setText(QString());
        }
        return;
    }
    m_text2->setText(std::move(shown.details), shown.lastBlock);
    if (!editorAsHeld)
        return;
    // As choosing the word would: each box from the last entry that has its field, when they fit.
    const auto field = [&](const std::optional<EntryId> &id, qsizetype n) {
        return id ? m_store.entry(*id).fields[n] : QString();
    };
    const QString first = field(shown.lastFirst, 1), second = field(shown.lastSecond, 2);
    if (m_detailsWord.size() + first.size() + second.size() > LongestEditedEntry)
        return;
    m_text3->setText(m_detailsWord);
    m_text4->setText(first);
    m_text5->setText(second);
    m_editorEntry = shown.last;
}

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
            Shown shown = entriesShown(m_store, selectedText(), m_text1->text());
            const std::optional<EntryId> &last = shown.last;
            const auto field = [&](const std::optional<EntryId> &id, qsizetype n) {
                return id ? std::optional<QString>(m_store.entry(*id).fields[n]) : std::nullopt;
            };
            const std::optional<QString> word = field(last, 0);
            const std::optional<QString> first = field(shown.lastFirst, 1);
            const std::optional<QString> second = field(shown.lastSecond, 2);
            // The editor boxes hold the last entry: its block is brought into view.
            // Handed over: the box lets go of it before it fills.
            m_text2->setText(std::move(shown.details), shown.lastBlock);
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
            QStringLiteral("Bu kayıt %1 karakterden uzun olduğu için düzenleme kutularına "
                           "alınmadı; yalnızca ayrıntılar kutusunda gösteriliyor. Silmek için "
                           "listedeyken Delete tuşuna basın.")
                .arg(LongestEditedEntry));
    if (run.failed())
        m_toolkit.message(QStringLiteral("HATAKODU=") + QString::number(run.lastFailureNumber()));
}

} // namespace tevran
