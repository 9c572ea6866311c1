// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Help for a newcomer: F1's text, the tooltips and the grey hints of the editor boxes.

#include "detailsbox.h"
#include "oneframebutton.h"
#include "startfolder.h"
#include "tevran.h"
#include "version.h"
#include "wordlistview.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

namespace tevran {

namespace {

// One line per key, each "key — what it does", so that the keys stand at the start of a line.
QString helpText(const QString &dictionaryPath, bool movedFromProgramFolder)
{
    // The order here is the order on screen, and each element becomes one line. An empty QString
    // gives a blank line, which sets the introduction, the keys, the how-to part and the closing
    // facts apart. Literals that stand side by side inside one QStringLiteral are one line, so
    // each piece has to carry its own space at the join. The path is appended with + and not put
    // in through arg(), so a folder name holding something like %1 stays as it is. The path and
    // the version must stay the last two elements, because the insertion below counts from the
    // end.
    QStringList lines{
        QStringLiteral("TEVRAN: kişisel Türkçe sözlük. Her kayıt bir kelime ve iki "
                       "açıklamadan oluşur. Her değişiklik sözlük dosyasına hemen yazılır; ayrıca "
                       "kaydetmek gerekmez."),
        QString(),
        QStringLiteral("Tuşlar:"),
        QStringLiteral("F3 — kelime arama kutusuna gider"),
        QStringLiteral("F4 — içerik arama kutusuna gider"),
        QStringLiteral("Yazarken — arama kutusuna yazdıkça liste daralır; arama kutusuna ve "
                       "kelime kutusuna yazılanlar büyük harfe çevrilir"),
        QStringLiteral("Enter — kelime ve açıklama kutularında sonraki kutuya, en sonunda EKLE "
                       "düğmesine geçer; içerik arama kutusunda arar"),
        QStringLiteral("Aşağı ok — arama kutularından listeye geçer ve ilk kelimeyi gösterir"),
        QStringLiteral("Delete — listedeyken kelime kutusundaki kelimenin kayıtlarını tek tek "
                       "sorarak siler"),
        QStringLiteral("Esc — programı kapatır (her değişiklik zaten kaydedilmiştir)"),
        QStringLiteral("F5 — sözlük dosyasını yeniden okur; önceki değişiklikler yine geri "
                       "alınabilir"),
        QStringLiteral("Ctrl+Z — yazı kutusunda yazılanı geri alır; kutuda geri alınacak bir şey "
                       "kalmayınca sözlükteki son değişikliği geri alır (önce sorar)"),
        QStringLiteral("Ctrl+Y ya da Ctrl+Shift+Z — önce kutuda geri alınan yazıyı, sonra "
                       "sözlükte geri alınan değişikliği yineler (önce sorar)"),
        QStringLiteral("F1 — bu yardımı gösterir"),
        QString(),
        QStringLiteral("Eklemek: alttaki kutulara kelimeyi ve açıklamaları yazın, EKLE'ye "
                       "basın."),
        QStringLiteral("Değiştirmek: kelimeyi listeden seçin, açıklamaları düzeltin, "
                       "DEĞİŞTİR'e basın ve Evet deyin. Kelimenin kendisini değiştirmek için "
                       "silip yeniden ekleyin. Birden çok kaydı olan kelimede kayıtlar tek tek "
                       "sorulur; Hayır o kaydı atlar."),
        QStringLiteral("Silmek: kelimeyi listeden seçin, listedeyken Delete tuşuna basın ve Evet "
                       "deyin."),
        QStringLiteral("Başka bir program dosyayı değiştirirse pencere dosyayı kendiliğinden "
                       "yeniden okur."),
        QStringLiteral(
            "Türkçe harfler olmadan aramak: yazılan tam olarak bulunamazsa Türkçe "
            "harfler yok sayılarak aranır (Ç ile C, Ğ ile G, I ile İ, Ö ile O, Ş ile "
            "S, Ü ile U bir sayılır): \"gunes\" GÜNEŞ'i, \"isik\" IŞIK'ı bulur. "
            "İçerik aramada da böyledir; liste böyle bulunduğunda arama kutusunun yanında "
            "\"Türkçe harfler yok sayılarak bulundu\" yazar."),
        QString(),
        QStringLiteral("Sözlük dosyası: ") + dictionaryPath,
        QStringLiteral("Sürüm: ") + QStringLiteral(TEVRAN_VERSION_TEXT),
    };
    // The note explains the path, so it goes between the path and the version. With the 23
    // elements above, the path is at index 21 and the version at 22: inserting at size() - 1 = 22
    // puts the note right after the path and moves the version to 23. A line added after the
    // version would part the note from the path.
    if (movedFromProgramFolder)
        lines.insert(lines.size() - 1,
                     QStringLiteral("TEVRAN kurulduğu klasörden başlatıldı; orada dosya "
                                    "yazılamadığından sözlük, kısayollarda olduğu gibi, Belgeler "
                                    "klasöründeki TEVRAN klasöründedir. Başka bir klasördeki "
                                    "sözlük için TEVRAN'ı o klasörden başlatın."));
    // The separator goes only between elements, so the text does not end with a line end; an empty
    // element leaves two CR LF in a row, which is the blank line.
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

// The text is built anew at each call, so it names the path the store reports at that moment.
// StartFolder::moved() decides only whether the note about the program's folder is put in.
void TEVRAN::showHelp()
{
    // A path as the user's system writes it: C:\Users\... on Windows.
    m_toolkit.message(
        helpText(QDir::toNativeSeparators(m_store.absolutePath()), StartFolder::moved()));
}

// Every control named here is used without a null check, so all of them must exist before this
// runs.
void TEVRAN::createHints()
{
    // Each tip names the control's key where it has one. Qt gives most controls' tooltip to a
    // screen reader as their description, but not the list's: so the description is set too.
    const std::initializer_list<std::pair<QWidget *, QString>> tips{
        {m_text1, QStringLiteral("Kelime ara (F3) — yazdıkça liste daralır; Aşağı ok ile "
                                 "listeye geçilir; yardım için F1")},
        {m_text2, QStringLiteral("Seçilen kelimenin açıklamaları")},
        {m_text3, QStringLiteral("Eklenecek ya da değiştirilecek kelime — Enter ile birinci "
                                 "açıklamaya geçilir")},
        {m_text4, QStringLiteral("Birinci açıklama — Enter ile ikinci açıklamaya geçilir")},
        {m_text5, QStringLiteral("İkinci açıklama — Enter ile EKLE düğmesine geçilir")},
        {m_text6, QStringLiteral("İçerik arama (F4) — Enter ya da BUL ile bu metni içeren "
                                 "kelimeler listelenir; Aşağı ok ile listeye geçilir")},
        {m_list1,
         QStringLiteral("Kelime listesi — seçilen kelimenin kaydı alttaki kutulara gelir; kelime "
                        "kutusundaki kelimeyi silmek için Delete tuşuna basın")},
        {m_command2, QStringLiteral("Programı kapatır (Esc)")},
        {m_command3, QStringLiteral("Kutulardaki kelimeyi ve açıklamalarını sözlüğe ekler")},
        {m_command4, QStringLiteral("Kelime kutusundaki kelimenin açıklamalarını değiştirir "
                                    "(önce sorar)")},
        {m_command5, QStringLiteral("İçerik arama kutusundaki metni içeren kelimeleri listeler "
                                    "(kutuda Enter tuşu da aynı işi görür)")},
        {m_command6, QStringLiteral("Bütün kelimeleri listeler")},
        {m_label3, QStringLiteral("Sözlükteki toplam kayıt sayısı")},
    };
    // The pairs are const, but only the pointer is: the widget behind it can still be changed. The
    // array behind the initializer list lives as long as tips does, so it can be read here but
    // must not be kept beyond this function.
    for (const auto &[control, tip] : tips) {
        // Qt itself decides whether a tooltip is plain or rich text, so a tip holding something
        // that looks like a tag would be drawn as markup.
        control->setToolTip(tip);
        // The description is separate from the accessible name, by which unwritableInput() names a
        // box in its message; that name is left alone here.
        control->setAccessibleDescription(tip);
    }

    // Grey hints only: the boxes start empty, and their texts stay what the handlers read.
    m_text3->setPlaceholderText(QStringLiteral("Kelime"));
    // Qt draws the hint whenever the box is empty, so it comes back once the user clears the box.
    m_text4->setPlaceholderText(QStringLiteral("Birinci açıklama"));
    m_text5->setPlaceholderText(QStringLiteral("İkinci açıklama"));
    // The word search box and the details box get a tip above but no grey hint here.
    m_text6->setPlaceholderText(QStringLiteral("Aranacak metin"));
}

} // namespace tevran
