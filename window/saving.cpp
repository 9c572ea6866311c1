// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "saving.h"

#include "dictionary.h"

namespace tevran {

StoreStatus rewriteDictionary(DictionaryFile &file, const Dictionary &dictionary,
                              bool loadIncomplete)
{
    if (loadIncomplete)
        return {StoreError::ReadFailed, 0};
    return file.TEVRAN_KAYDET(dictionary);
}

namespace {

QString reason(const StoreStatus &status)
{
    switch (status.error) {
    case StoreError::ChangedOnDisk:
        return QStringLiteral(
            "Dosya başka bir program tarafından değiştirilmiş; programı yeniden başlatın.");
    case StoreError::DiskFull:
        return QStringLiteral("Diskte yer kalmadı.");
    case StoreError::PermissionDenied:
        return QStringLiteral("Klasöre yazma izni yok.");
    case StoreError::FileTooLarge:
        return QStringLiteral("Dosya boyutu sınırı aşıldı.");
    case StoreError::ReadFailed:
        // A rewrite never reads; this is the refusal after a start-up that read only a part.
        return QStringLiteral(
            "Dosyanın tamamı okunamamıştı; kaydetmek okunamayan satırları silerdi.");
    case StoreError::NotFound:
        return QStringLiteral("Dosyanın klasörü bulunamadı.");
    case StoreError::IoError:
    case StoreError::None:
        break;
    }
    return QStringLiteral("Diske yazılırken bir hata oluştu.");
}

} // namespace

QString saveFailedMessage(const StoreStatus &status)
{
    return QStringLiteral("TEVRAN.TXT dosyası kaydedilemedi!\r\n") + reason(status);
}

QString appendFailedMessage(const StoreStatus &status)
{
    if (status.error == StoreError::ChangedOnDisk)
        return saveFailedMessage(status);
    return QStringLiteral("TEVRAN.TXT dosyası bulunamadı!");
}

} // namespace tevran
