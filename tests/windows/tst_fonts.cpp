// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// The fonts of the Wine prefix that the Windows tests run in: each family of the layout, and
// the dialog font of the message boxes, comes out as the face the Linux build falls back to,
// with every Turkish letter, so that the window under Wine is the one the tests expect. The
// prefix's MS Sans Serif lacks ı, İ, Ğ and Ş, as on a Windows set up for another language:
// the layout takes its stand-in instead.

#include "layout.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>
#include <string_view>

using namespace tevran;

class TestFonts : public QObject
{
    Q_OBJECT

private slots:
    void designFamilies_data();
    void designFamilies();
    void latin1FaceReplaced();
    void dialogFont();
};

static void checkTurkishLetters(const QFont &font)
{
    // The face itself, not only the faces Qt borrows a missing letter from.
    QVERIFY2(Layout::hasTurkishLetters(font), qPrintable(QFontInfo(font).family()));
    const QFontMetrics metrics(font);
    for (char32_t letter : std::u32string_view(U"ÇĞİÖŞÜçğıöşü"))
        QVERIFY2(metrics.inFontUcs4(letter),
                 qPrintable(QStringLiteral("%1 has no %2")
                                .arg(QFontInfo(font).family(), QString::fromUcs4(&letter, 1))));
}

void TestFonts::designFamilies_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("face");
    QTest::addRow("Arial") << QStringLiteral("Arial") << false << QStringLiteral("Liberation Sans");
    QTest::addRow("Arial Narrow") << QStringLiteral("Arial Narrow") << false
                                  << QStringLiteral("Liberation Sans Narrow");
    QTest::addRow("MS Sans Serif")
        << QStringLiteral("MS Sans Serif") << false << QStringLiteral("Liberation Sans");
    QTest::addRow("MS Sans Serif bold")
        << QStringLiteral("MS Sans Serif") << true << QStringLiteral("Liberation Sans");
}

void TestFonts::designFamilies()
{
    QFETCH(QString, family);
    QFETCH(bool, bold);
    QFETCH(QString, face);
    // The layout's own table names each family it uses.
    bool inLayout = false;
    for (const ControlSpec &control : Layout::controls())
        inLayout = inLayout || (control.font.family && QStringView(control.font.family) == family);
    inLayout = inLayout || Layout::windowFont().family() == family;
    QVERIFY2(inLayout, "the layout no longer uses this family");

    const QString name = family;
    const QFont font =
        Layout::designFont(FontSpec{reinterpret_cast<const char16_t *>(name.utf16()), 12, bold});
    const QFontInfo info(font);
    QCOMPARE(info.family(), face);
    QCOMPARE(info.bold(), bold);
    checkTurkishLetters(font);
}

void TestFonts::latin1FaceReplaced()
{
    // The prefix's own MS Sans Serif, asked for alone, has the Western letters only.
    QFont plain(QStringLiteral("MS Sans Serif"));
    plain.setPointSizeF(8.25);
    QCOMPARE(QFontInfo(plain).family(), QStringLiteral("MS Sans Serif"));
    QVERIFY(QFontMetrics(plain).inFontUcs4(U'Ç'));
    QVERIFY(!Layout::hasTurkishLetters(plain));

    // Every control of the layout whose design names it draws on a face with every letter.
    for (const ControlSpec &control : Layout::controls()) {
        const QFont font = Layout::designFont(control.font);
        QVERIFY2(Layout::hasTurkishLetters(font), qPrintable(QStringView(control.name).toString()));
        QVERIFY2(QFontInfo(font).family() != QStringLiteral("MS Sans Serif"),
                 qPrintable(QStringView(control.name).toString()));
    }
}

void TestFonts::dialogFont()
{
    const QFont font = QApplication::font("QMessageBox");
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
    checkTurkishLetters(font);
}

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
