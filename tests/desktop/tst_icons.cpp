// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// The icon resources as a program that links tevran_icons sees them: every size is there
// under :/icons/, and each picture is the red disc with the light question mark and the
// white dot below it.
#include <QColor>
#include <QFile>
#include <QImage>
#include <QTest>

class TestIcons : public QObject
{
    Q_OBJECT

private slots:
    void picture_data();
    void picture();
};

void TestIcons::picture_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 24, 32, 48, 256})
        QTest::addRow("%d", size) << size;
}

// Places are given on the 256-pixel drawing and scaled to the picture's size.
static QColor pixelAt(const QImage &image, int x256, int y256)
{
    const int size = image.width();
    return image.pixelColor(x256 * size / 256, y256 * size / 256);
}

void TestIcons::picture()
{
    QFETCH(int, size);
    const QString path = QStringLiteral(":/icons/tevran-%1.png").arg(size);
    QVERIFY2(QFile::exists(path), qPrintable(path));

    QImage image(path);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(size, size));
    image = image.convertToFormat(QImage::Format_ARGB32);

    // Outside the disc: transparent.
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(image.pixelColor(size - 1, size - 1).alpha(), 0);

    // The disc, left of the question mark: opaque red.
    const QColor disc = pixelAt(image, 40, 128);
    QCOMPARE(disc.alpha(), 255);
    QVERIFY2(disc.red() > 170 && disc.green() < 80 && disc.blue() < 80, qPrintable(disc.name()));

    // The stem of the question mark: light, not red.
    const QColor mark = pixelAt(image, 128, 145);
    QVERIFY2(mark.red() > 200 && mark.green() > 200 && mark.blue() > 190, qPrintable(mark.name()));

    // The dot below it: white.
    const QColor dot = pixelAt(image, 128, 204);
    QVERIFY2(dot.red() > 240 && dot.green() > 240 && dot.blue() > 240, qPrintable(dot.name()));

    // Between the stem and the dot the disc shows through, so the two are apart.
    const QColor gap = pixelAt(image, 128, 180);
    QVERIFY2(gap.red() > 170 && gap.green() < 110, qPrintable(gap.name()));
}

QTEST_GUILESS_MAIN(TestIcons)
#include "tst_icons.moc"
