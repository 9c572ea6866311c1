// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Telling what another program's change dropped, and converting a file saved as UTF-8.

#include "surprises.h"

#include "saving.h"
#include "tevran.h"

#include <QDir>

namespace tevran {

namespace {

// Words what a read of the file turned up, and converts a UTF-8 file when the user agrees.
// tellReadFindings gathers the store's findings and the caller's own text into one message, so
// that a read ends in a single box rather than several. That text is either shown as it is or
// handed to askToConvert, which puts it before its question or its refusal. The functions outside
// the class only build text from their arguments; the store is reached through the two methods of
// the window.
QString whatChanged(const Surprise &surprise)
{
    switch (surprise.kind) {
    case Surprise::Kind::Deleted:
        return QStringLiteral("TEVRAN.TXT dosyası başka bir program tarafından silindi; "
                              "eklenen kelimeler dosyayı yeniden oluşturur.");
    case Surprise::Kind::Unreadable:
        return QStringLiteral("TEVRAN.TXT dosyası başka bir program tarafından değiştirildi ve "
                              "artık bütünüyle okunamıyor.");
    case Surprise::Kind::Emptied:
        return QStringLiteral("TEVRAN.TXT dosyası başka bir program tarafından boşaltıldı.");
    case Surprise::Kind::Utf8:
        return QStringLiteral("TEVRAN.TXT dosyası başka bir program tarafından UTF-8 olarak "
                              "kaydedildi.");
    case Surprise::Kind::OwnStepsUndone:
        return QStringLiteral("Başka bir program TEVRAN.TXT dosyasının üzerine eski bir kopyasını "
                              "yazdı: TEVRAN'da yapılan son değişiklikler dosyada artık yok.");
    case Surprise::Kind::ManyGone:
        // Leaves the switch for the sentence below it, which also serves a value that matches no
        // case, so every path returns a text.
        break;
    }
    return QStringLiteral("Başka bir program TEVRAN.TXT dosyasından birden çok kaydı sildi.");
}

} // namespace

QString surpriseMessage(const Surprise &surprise)
{
    QString text = whatChanged(surprise);
    // A count of 3 adds "Dosyada artık olmayan kayıt sayısı: 3."; a count of 0 adds nothing.
    if (surprise.gone > 0)
        text += QStringLiteral(" Dosyada artık olmayan kayıt sayısı: ") +
                QString::number(surprise.gone) + u'.';
    // An empty path stands for a copy that was not written; only then is copyStatus read for the
    // reason.
    if (!surprise.copy.isEmpty())
        text += QStringLiteral("\r\nTEVRAN'ın elindeki son hâli şu dosyaya yazıldı:\r\n") +
                QDir::toNativeSeparators(surprise.copy);
    else
        text += QStringLiteral("\r\nTEVRAN'ın elindeki son hâli dosyanın yanına yazılamadı: ") +
                failureReason(surprise.copyStatus);
    return text + QStringLiteral("\r\nListe dosyanın şimdiki hâlini gösteriyor.");
}

QString conversionQuestion()
{
    return QStringLiteral("TEVRAN.TXT dosyası UTF-8 olarak kaydedilmiş; TEVRAN dosyayı "
                          "Windows-1254 (Türkçe) olarak yazar.\r\nDosyanın UTF-8 hâli yanında "
                          "bir kopya olarak saklanıp dosya Windows-1254'e dönüştürülsün mü?\r\n"
                          "Hayır derseniz kelimeler gösterilir, ama dosya dönüştürülene kadar "
                          "hiçbir değişiklik kaydedilmez.");
}

QString unconvertibleMessage(qsizetype characters)
{
    return QStringLiteral("TEVRAN.TXT dosyası UTF-8 olarak kaydedilmiş ve Windows-1254'te "
                          "olmayan ") +
           QString::number(characters) +
           QStringLiteral(" karakter içeriyor (listede ? olarak görünür); dönüştürülemez. "
                          "Dosya dönüştürülene kadar hiçbir değişiklik kaydedilmez: "
                          "düzenleyicinizde Windows-1254 (Türkçe) olarak kaydedin.");
}

QString convertedMessage(const QString &copy)
{
    return QStringLiteral("TEVRAN.TXT dosyası Windows-1254'e dönüştürüldü. UTF-8 hâli şu "
                          "dosyada saklanıyor:\r\n") +
           QDir::toNativeSeparators(copy);
}

void TEVRAN::tellReadFindings(const QString &besides, bool offerConversion)
{
    // Kept in a local because its kind is needed again below, after its text has been built.
    const std::optional<Surprise> surprise = m_store.takeSurprise();
    QString text = surprise ? surpriseMessage(*surprise) : QString();
    // A missing file given back its newest whole version comes first: it is what the list shows.
    if (const QString putBack = m_store.takePutBack(); !putBack.isEmpty())
        text = putBackMessage(putBack) + (text.isEmpty() ? QString() : QStringLiteral("\r\n\r\n")) +
               text;
    // The caller's text comes last; the blank line goes in only when something stands before it.
    if (!besides.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\r\n\r\n")) + besides;
    // Being held as UTF-8 is not enough to ask: the caller must want the offer, or the surprise
    // itself must be the save as UTF-8. Other reads just show their text.
    if (m_store.heldAsUtf8() &&
        (offerConversion || (surprise && surprise->kind == Surprise::Kind::Utf8))) {
        // The text goes along even when empty, and the return keeps it from being shown a second
        // time.
        askToConvert(text);
        return;
    }
    if (!text.isEmpty())
        m_toolkit.message(text);
}

void TEVRAN::askToConvert(const QString &before)
{
    const QString separator = before.isEmpty() ? QString() : QStringLiteral("\r\n\r\n");
    // Counted before asking, so that no conversion is offered that would lose characters: with 2
    // of them the user is told the number and gets no question.
    if (const qsizetype bad = m_store.unwritableCharacters(); bad > 0) {
        m_toolkit.message(before + separator + unconvertibleMessage(bad));
        return;
    }
    if (!m_toolkit.confirm(before + separator + conversionQuestion()))
        return;
    // Set only once the question is answered, and cleared before either message below, so the busy
    // pointer covers the work alone.
    m_toolkit.setBusy(true);
    QString copy;
    // Taken before the conversion, which may read the file again; showFileReadAgain then gets what
    // the boxes held beforehand.
    const std::optional<QStringList> held = editorFields();
    const WriteOutcome outcome = m_store.convertToWindows1254(copy);
    noteGroupDropped(outcome);
    if (outcome.reread)
        showFileReadAgain(held);
    m_toolkit.setBusy(false);
    // Nothing was converted here, so the path in copy is not used.
    if (!outcome.changed()) {
        reportRefusal(outcome.status, saveFailedMessage(outcome.status));
        return;
    }
    QString text = convertedMessage(copy);
    // Still a conversion that was made: the warning follows the success text instead of replacing
    // it.
    if (outcome.result == WriteOutcome::Result::SavedNotDurable)
        text += QStringLiteral("\r\n\r\n") + notDurableMessage(outcome.status);
    m_toolkit.message(text);
}

} // namespace tevran
