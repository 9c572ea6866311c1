// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "saving.h"

#include "editorinput.h"

#include <cerrno>

namespace tevran {

namespace {

// Turns the status of a failed or troubled store operation into the Turkish sentence the user
// reads. The helpers in the unnamed namespace each give a bare cause: one general list, one for a
// file that could not be created, one for a file that could not be read. The functions after them
// pick the helper that fits the operation and put a heading above its text, or hold a fixed text
// of their own. Nothing here keeps state or touches the file; what a text says was done, such as a
// second reading, must already have been done by the caller.
QString reason(const StoreStatus &status)
{
    // The switch has no default label, so a compiler that warns about unhandled enumerators can
    // point here when StoreError gains a value. A value without a case still gets the general
    // sentence at the end.
    switch (status.error) {
    // This sentence sends the user to F5, so it fits only while the file has not been read again.
    // refusedAfterReadingMessage replaces it once that has happened.
    case StoreError::ChangedOnDisk:
        return QStringLiteral(
            "Dosya başka bir program tarafından değiştirilmiş; F5 ile yeniden okuyun.");
    case StoreError::DiskFull:
        return QStringLiteral("Diskte yer kalmadı.");
    case StoreError::PermissionDenied:
        return QStringLiteral("Klasöre yazma izni yok.");
    case StoreError::FileTooLarge:
        return QStringLiteral("Dosya boyutu sınırı aşıldı.");
    case StoreError::ReadFailed:
        // A rewrite never reads; this is the refusal after a start-up that read only a part.
        return QStringLiteral(
            "Dosyanın tamamı okunamadı; kaydedilirse okunamayan satırlar silinir. Önce F5 ile "
            "yeniden okuyun.");
    case StoreError::NotFound:
        return QStringLiteral("Dosyanın klasörü bulunamadı.");
    // Kept apart from NotSynced: here the change to the folder may not have reached the disk,
    // there it is the written data itself. notDurableMessage makes the same distinction for a
    // change that did get into the file.
    case StoreError::NotDurable:
        return QStringLiteral("Klasördeki değişiklik diske kesin olarak yazılamadı.");
    case StoreError::NoLetter:
        return letterRule();
    case StoreError::Unwritable:
        return QStringLiteral("Dosyaya yazılamayan bir karakter var.");
    case StoreError::EntryGone:
        return QStringLiteral("Kelime artık sözlükte yok.");
    case StoreError::NotRegularFile:
        // The system error only refines the wording: EISDIR names a folder, and any other value
        // gets the sentence about pipes, sockets and devices.
        if (status.sysError == EISDIR)
            return QStringLiteral("TEVRAN.TXT bir klasör, dosya değil.");
        return QStringLiteral(
            "TEVRAN.TXT normal bir dosya değil (adlandırılmış boru, soket ya da aygıt).");
    case StoreError::LineTooLong:
        return QStringLiteral("Dosyada programın tutamayacağı kadar uzun bir satır var.");
    case StoreError::OutOfMemory:
        return QStringLiteral("Bellek yetmedi.");
    case StoreError::Busy:
        return QStringLiteral("Sözlüğün kilidini başka bir program tutuyor (büyük olasılıkla "
                              "aynı dosyaya yazan başka bir TEVRAN); biraz sonra yeniden "
                              "deneyin.");
    case StoreError::InUse:
        return QStringLiteral("Dosya başka bir program tarafından açık tutuluyor; o program "
                              "dosyayı kapatınca yeniden deneyin.");
    case StoreError::ReadOnlyFile:
        return QStringLiteral("Dosyaya yazma izni yok.");
    case StoreError::FolderGone:
        return QStringLiteral("Dosyanın klasörü artık yok; silinmiş ya da taşınmış olabilir.");
    case StoreError::ChangedElsewhere:
        return QStringLiteral("Kayıt başka bir program tarafından değiştirilmiş ya da silinmiş.");
    case StoreError::OwnerLockedOut:
        return QStringLiteral("TEVRAN.TXT başka bir kullanıcıya ait ve bu kullanıcı dosyanın "
                              "grubunda değil; dosya yeniden yazılırsa sahibi kendi sözlüğüne "
                              "yazamaz. Bu yüzden değişiklik yapılmadı.");
    case StoreError::ForeignLock:
        return QStringLiteral("Sözlüğün yanındaki kilit dosyası (.kilit) bir bağlantı, normal "
                              "bir dosya değil ya da sözlüğe yazamayan bir kullanıcıya ait; "
                              "güvenlik nedeniyle dosyaya yazılmadı.");
    case StoreError::ForeignLink:
        return QStringLiteral("TEVRAN.TXT, başka bir kullanıcının oluşturduğu ve başkasına ait "
                              "bir dosyayı gösteren sembolik bir bağlantı; güvenlik nedeniyle bu "
                              "bağlantı üzerinden yazılmaz.");
    case StoreError::VersionsAside:
        return QStringLiteral("Başka bir program dosyanın yeni hâlini açık tuttuğu için "
                              "TEVRAN.TXT yerine konamadı. Sözlüğün eski ve yeni hâli klasörde "
                              "TEVRAN.TXT.eski-… ve TEVRAN.TXT.yeni-… adlarıyla bütün olarak "
                              "duruyor; TEVRAN dosyayı yeniden okuyunca en yenisini yerine koyar.");
    case StoreError::OtherEncoding:
        return QStringLiteral("Dosya UTF-8 olarak kaydedilmiş; Windows-1254'e dönüştürülene kadar "
                              "değişiklik kaydedilmez.");
    case StoreError::BeingWritten:
        return QStringLiteral("Dosya şu anda başka bir program tarafından yazılıyor; o program "
                              "yazmayı bitirince yeniden deneyin.");
    case StoreError::ReadOnlyDisk:
        return QStringLiteral("Dosyanın bulunduğu disk salt okunur; diske hiçbir şey "
                              "yazılamıyor.");
    case StoreError::NotSynced:
        return QStringLiteral("Disk, yazılanı kesin olarak kaydedemediğini bildirdi.");
    // Both leave the switch for the general sentence below. A status of None therefore still reads
    // as a write failure, so ask for a reason only after something has failed.
    case StoreError::IoError:
    case StoreError::None:
        break;
    }
    return QStringLiteral("Diske yazılırken bir hata oluştu.");
}

// Why the file could be neither found nor made.
QString notCreatedReason(const StoreStatus &status)
{
    // Reached only from loadFailedMessage, for a missing file. Apart from NotFound, each sentence
    // says both that the file does not exist and why it could not be made, because the cause alone
    // would sound like a failure to save.
    switch (status.error) {
    case StoreError::NotFound:
        return QStringLiteral("Dosyanın klasörü bulunamadı.");
    case StoreError::PermissionDenied:
        return QStringLiteral("Dosya yok ve klasöre erişme ya da yazma izni olmadığı için "
                              "oluşturulamadı.");
    case StoreError::DiskFull:
        return QStringLiteral("Dosya yok ve diskte yer kalmadığı için oluşturulamadı.");
    case StoreError::ReadOnlyDisk:
        return QStringLiteral("Dosya yok ve disk salt okunur olduğu için oluşturulamadı.");
    // Any other error still tells the user the two things known here: there is no file, and none
    // could be made.
    default:
        return QStringLiteral("Dosya yok ve oluşturulamadı.");
    }
}

// Why the file that is there could not be read, or not read whole.
QString notReadReason(const StoreStatus &status)
{
    // The same codes mean something else when reading than in reason(): PermissionDenied is about
    // reading the file, not writing to its folder, and NotFound means the file vanished before it
    // was read, not that its folder is missing.
    switch (status.error) {
    case StoreError::PermissionDenied:
        return QStringLiteral("Dosyayı okuma izni yok.");
    case StoreError::NotFound:
        return QStringLiteral("Dosya okunmadan önce silindi.");
    case StoreError::ReadFailed:
        // EISDIR and EINVAL show that the path does not lead to an ordinary file, so nothing was
        // listed. They must be tested before the sentence below, which speaks of words already
        // shown.
        if (status.sysError == EISDIR)
            return QStringLiteral("TEVRAN.TXT bir klasör, dosya değil.");
        if (status.sysError == EINVAL)
            return QStringLiteral("TEVRAN.TXT normal bir dosya değil.");
        // The lines read are listed, and the store refuses every rewrite, which would drop
        // the lines it never read.
        return QStringLiteral("Dosyanın okunması yarıda kaldı; yalnızca okunan kelimeler "
                              "gösteriliyor. Dosya bütünüyle okunana kadar (F5) değiştirme ve "
                              "silme kaydedilmez.");
    // Unlike the interrupted read above, this text does not offer F5: reading the unchanged file
    // again would stop at the same line.
    case StoreError::LineTooLong:
        return QStringLiteral("Dosyada programın tutamayacağı kadar uzun bir satır var; yalnızca "
                              "ondan önceki kelimeler gösteriliyor. Değiştirme ve silme "
                              "kaydedilmez.");
    case StoreError::OutOfMemory:
        return QStringLiteral(
            "Bellek yetmedi; hiçbir kelime gösterilmiyor. Değiştirme ve silme kaydedilmez.");
    case StoreError::BeingWritten:
        return QStringLiteral("Dosya şu anda başka bir program tarafından yazılıyor; yalnızca "
                              "okunabilen kelimeler gösteriliyor. Dosya bütünüyle okunana kadar "
                              "(F5) değiştirme ve silme kaydedilmez.");
    default:
        return QStringLiteral("Dosya okunurken bir hata oluştu.");
    }
}

} // namespace

// Gives the cause without a heading, for a caller that builds its own message around it.
QString failureReason(const StoreStatus &status)
{
    return reason(status);
}

QString saveFailedMessage(const StoreStatus &status)
{
    // A write refused for a holder never leaves the file half replaced: it is as it was.
    const QString held =
        status.error == StoreError::InUse
            ? QStringLiteral("\r\nTEVRAN.TXT değişiklikten önceki hâlinde duruyor.")
            : QString();
    // DiskFull gives two lines, the heading and "Diskte yer kalmadı."; InUse gives a third, saying
    // the file is as it was before the change. The CR LF pairs become single line breaks in
    // QtToolkit::displayLineBreaks when a box shows the text.
    return QStringLiteral("TEVRAN.TXT dosyası kaydedilemedi!\r\n") + reason(status) + held;
}

QString appendFailedMessage(const StoreStatus &status)
{
    // Only the errors whose save wording would not suit an append are handled here; the rest share
    // saveFailedMessage.
    switch (status.error) {
    case StoreError::NotFound:
        // Only here is the file truly missing: its folder is gone, so it cannot be created.
        return QStringLiteral("TEVRAN.TXT dosyası bulunamadı!");
    // The rule is returned alone, whereas saveFailedMessage would put the heading about a failed
    // save above it.
    case StoreError::NoLetter:
        return letterRule();
    case StoreError::PermissionDenied:
        // An append writes into the file itself, not into its folder.
        return QStringLiteral("TEVRAN.TXT dosyası kaydedilemedi!\r\nDosyaya yazma izni yok.");
    default:
        return saveFailedMessage(status);
    }
}

QString loadFailedMessage(const StoreStatus &status, bool missing)
{
    QString why;
    switch (status.error) {
    // These four take their sentence from reason(), since notReadReason has no case for them and
    // would give only its general one. They are chosen before ELOOP or missing is looked at.
    case StoreError::NotRegularFile:
    case StoreError::Busy:
    case StoreError::InUse:
    case StoreError::ForeignLock:
        why = reason(status);
        break;
    default:
        // The link loop is tested before missing, so a missing file with ELOOP is explained by the
        // loop and not as one that could not be created.
        why = status.sysError == ELOOP
                  ? QStringLiteral("TEVRAN.TXT bir bağlantı döngüsü: bağlantı, başka "
                                   "bağlantılar üzerinden yine kendini gösteriyor.")
              : missing ? notCreatedReason(status)
                        : notReadReason(status);
    }
    // Headed by what happened: a file that is there could not be read.
    const bool gone = missing || status.error == StoreError::NotFound;
    // NotFound counts as gone even when missing is false: the heading then says the file was not
    // found, and notReadReason adds that it was deleted before it was read.
    return (gone ? QStringLiteral("TEVRAN.TXT dosyası bulunamadı!\r\n")
                 : QStringLiteral("TEVRAN.TXT dosyası okunamadı!\r\n")) +
           why;
}

QString readAgainNote()
{
    // Says that the change was applied to the newly read file, so it is true only after the
    // repeated attempt has succeeded.
    return QStringLiteral("TEVRAN.TXT dosyası başka bir program tarafından değiştirilmişti; "
                          "dosya yeniden okundu ve değişikliğiniz dosyanın şimdiki hâline "
                          "uygulandı.");
}

QString changedElsewhereMessage(const QString &entry)
{
    // The entry stands on the first line so the user sees which record is meant. The rest says the
    // change was not made and the list is current, so the file must be read again before this is
    // shown.
    return entry + QStringLiteral("\r\nBu kayıt başka bir program tarafından değiştirilmiş ya "
                                  "da silinmiş; değişikliğiniz yapılmadı. Dosya yeniden okundu; "
                                  "liste dosyanın şimdiki hâlini gösteriyor.");
}

QString putBackMessage(const QString &name)
{
    // The name goes between the parentheses exactly as given, and the text says the file has
    // already been put in place and read.
    return QStringLiteral("TEVRAN.TXT yerinde değildi. Yanında kalan en yeni bütün hâli (") + name +
           QStringLiteral(") TEVRAN.TXT olarak yerine kondu ve okundu.");
}

QString groupDroppedNote()
{
    return QStringLiteral("TEVRAN.TXT eski grubunda tutulamadığı için grubun dosyaya erişimi "
                          "kaldırıldı.");
}

QString cutAdditionNote()
{
    // The half-written line must already be out of the file when this is shown, since the user is
    // told that the addition can be made again.
    return QStringLiteral("TEVRAN.TXT dosyasına yapılan son ekleme yarıda kalmıştı (program "
                          "yazarken kapandı ya da elektrik kesildi). Yarım kalan satır dosyadan "
                          "çıkarıldı; dosya o eklemeden önceki hâlinde. Eklemeyi yeniden "
                          "yapabilirsiniz.");
}

QString refusedAfterReadingMessage(const StoreStatus &status)
{
    // Only ChangedOnDisk needs its own text, because reason() would ask for an F5 that has already
    // been done in effect. Other errors read as an ordinary failed save.
    if (status.error != StoreError::ChangedOnDisk)
        return saveFailedMessage(status);
    // The file was read again each time: the list already shows it as it now is.
    return QStringLiteral("TEVRAN.TXT dosyası kaydedilemedi!\r\nDosya başka bir program "
                          "tarafından üst üste değiştiriliyor. Dosya yeniden okundu ve liste "
                          "dosyanın şimdiki hâlini gösteriyor; değişikliğiniz yapılmadı. Biraz "
                          "sonra yeniden deneyin.");
}

QString notDurableMessage(const StoreStatus &status)
{
    // Both texts begin by saying the change is in the file, so neither uses the failed-save
    // heading. Every status other than NotSynced gets the folder wording.
    if (status.error == StoreError::NotSynced)
        return QStringLiteral("Değişiklik TEVRAN.TXT dosyasına yazıldı, ancak disk onu kesin "
                              "olarak kaydedemediğini bildirdi ve geri alınamadı.\r\nBir "
                              "elektrik kesintisinde bu değişiklik kaybolabilir.");
    return QStringLiteral("Değişiklik TEVRAN.TXT dosyasına yazıldı, ancak klasördeki değişiklik "
                          "diske kesin olarak yazılamadı.\r\nBir elektrik kesintisinde bu "
                          "değişiklik kaybolabilir.");
}

QString savedNotShownMessage()
{
    // The save itself succeeded and only the list is behind, so the text says what was written
    // first and then how the list catches up.
    return QStringLiteral("Bellek yetmedi; değişiklik TEVRAN.TXT dosyasına yazıldı, ancak listede "
                          "gösterilemedi.\r\nListe, bir sonraki aramada ya da F5 ile "
                          "güncellenir.");
}

} // namespace tevran
