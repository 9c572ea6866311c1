// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "saving.h"

namespace tevran {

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
    case StoreError::NotDurable:
        return QStringLiteral("Klasör diske işlenemedi.");
    case StoreError::NoLetter:
        return QStringLiteral("Kelime Ğ ve X dışında bir harfle başlamalıdır!");
    case StoreError::Unwritable:
        return QStringLiteral("Dosyaya yazılamayan bir karakter var.");
    case StoreError::EntryGone:
        return QStringLiteral("Kelime artık sözlükte yok.");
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
    if (status.error == StoreError::NoLetter)
        return QStringLiteral("Kelime Ğ ve X dışında bir harfle başlamalıdır!");
    if (status.error == StoreError::ChangedOnDisk)
        return saveFailedMessage(status);
    return QStringLiteral("TEVRAN.TXT dosyası bulunamadı!");
}

QString notDurableMessage(const StoreStatus &)
{
    return QStringLiteral("Değişiklik TEVRAN.TXT dosyasına yazıldı, ancak dosyanın klasörü diske "
                          "işlenemedi.\r\nBir elektrik kesintisinde bu değişiklik kaybolabilir.");
}

} // namespace tevran
