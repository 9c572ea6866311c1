// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Every caption of the window under the Windows style, as the program sets it up: the text
// area the style gives a button, a label or a frame's title holds the ink of every letter of
// its caption, placed where Qt's own text layout puts it. The same run at 100, 125 and 150 %
// (ctest gives the scale) covers the rounding of each.

#include "layout.h"
#include "tevran.h"
#include "toolkit.h"
#include "wholecaptionstyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tevran;

namespace {

class SilentToolkit : public Toolkit
{
public:
    void message(const QString &, const QString &) override {}
    bool confirm(const QString &, const QString &) override { return false; }
    void setBusy(bool) override {}
    void endProgram() override {}
};

// Text as Qt lays it out in area with the alignment: the line where the layout puts it, and
// the box of its glyphs (their bounding box, and their tight ink, which on Windows may differ)
// on its baseline. Both in fractions of a pixel, as the text is drawn.
struct Laid
{
    QRectF line;
    QRectF glyphs;
};

Laid layOut(const QFont &font, const QRect &area, int alignment, const QString &text)
{
    const QFontMetricsF metrics(font);
    const QRectF line = metrics.boundingRect(QRectF(area), alignment, text);
    const QPointF baseline(line.left(), line.top() + metrics.ascent());
    return {line, metrics.boundingRect(text).translated(baseline) |
                      metrics.tightBoundingRect(text).translated(baseline)};
}

// Holds, up to the rounding of the metrics: glyphs are drawn on whole pixels, so a box that
// passes the area by less than half a pixel puts no pixel of ink outside it.
bool holds(const QRect &area, const QRectF &box)
{
    constexpr qreal slack = 0.5;
    return QRectF(area).adjusted(-slack, -slack, slack, slack).contains(box);
}

// Whole: the text area holds the glyphs; or the text is drawn unclipped and the control, which
// clips all it draws, holds them. Qt clips a caption to its area only when the laid-out line
// does not fit there (the glyphs of a line that fits may pass its ends, as an A's foot does),
// and the program's style draws unclipped a line that passes its area by less than a pixel.
bool whole(const QWidget *control, const QRect &area, const Laid &laid)
{
    const bool unclipped = QRectF(area).adjusted(-1, -1, 1, 1).contains(laid.line);
    return holds(area, laid.glyphs) || (unclipped && holds(control->rect(), laid.glyphs));
}

QString why(const QWidget *control, const QString &text, const QRect &area, const QRectF &ink)
{
    return QStringLiteral("%1 \"%2\": text area %3,%4 %5x%6, glyphs %7,%8 %9x%10")
        .arg(control->objectName(), text)
        .arg(area.x())
        .arg(area.y())
        .arg(area.width())
        .arg(area.height())
        .arg(ink.x())
        .arg(ink.y())
        .arg(ink.width())
        .arg(ink.height());
}

} // namespace

class TestCaptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void caption_data();
    void caption();

private:
    QTemporaryDir m_dir;
    SilentToolkit m_toolkit;
    std::unique_ptr<TEVRAN> m_window;
};

void TestCaptions::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qInfo("style %s", qPrintable(QApplication::style()->name()));
    QApplication::setStyle(makeProgramStyle(QApplication::style()->name()));
    m_window = std::make_unique<TEVRAN>(m_toolkit, m_dir.filePath(QStringLiteral("TEVRAN.TXT")));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    qInfo("pixel ratio %g", m_window->devicePixelRatioF());
}

void TestCaptions::cleanupTestCase()
{
    m_window.reset();
}

void TestCaptions::caption_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Every captioned control of the layout with its own caption, and the two labels whose
    // text the program sets with what it shows there.
    for (const ControlSpec &control : Layout::controls()) {
        const QString name = QStringView(control.name).toString();
        const QString caption = QStringView(control.caption).toString();
        if (!caption.isEmpty())
            QTest::addRow("%s", qPrintable(name)) << name << caption;
    }
    QTest::addRow("Label3 total") << QStringLiteral("Label3") << QStringLiteral("1234567890");
    QTest::addRow("Label4 count") << QStringLiteral("Label4")
                                  << QStringLiteral("Kelime Sayısı: 1234567");
}

void TestCaptions::caption()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QWidget *control = m_window->findChild<QWidget *>(name);
    QVERIFY(control);
    QRect area;
    Laid laid;
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        QCOMPARE(button->text(), text);
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        area = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        laid = layOut(button->font(), area, Qt::AlignCenter, text);
    } else if (auto *label = qobject_cast<QLabel *>(control)) {
        label->setText(text);
        if (name == u"Label4")
            label->adjustSize();
        area = label->contentsRect();
        laid = layOut(label->font(), area, int(label->alignment()), text);
    } else if (auto *frame = qobject_cast<QGroupBox *>(control)) {
        QCOMPARE(frame->title(), text);
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = text;
        option.textAlignment = frame->alignment();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        area = frame->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                              QStyle::SC_GroupBoxLabel, frame);
        laid = layOut(frame->font(), area, int(frame->alignment()) | Qt::AlignTop, text);
    } else {
        QFAIL("a captioned control of an unknown kind");
    }
    QVERIFY2(whole(control, area, laid),
             qPrintable(why(control, text, area, laid.glyphs) + QStringLiteral(", line ") +
                        why(control, text, control->rect(), laid.line)));
}

QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
