// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "tevran.h"

#include "accessibility.h"
#include "detailsbox.h"
#include "layout.h"
#include "oneframebutton.h"
#include "passivenote.h"
#include "wordlistmodel.h"
#include "wordlistview.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <limits>

namespace tevran {

namespace {

QString caption()
{
    return QStringLiteral("TEVRAN PROGRAMI (YAZAN; ") + QStringLiteral(TEVRAN_CONTACT) +
           QStringLiteral(")");
}

template <typename T> T *named(T *widget, const char16_t *name)
{
    widget->setObjectName(QStringView(name).toString());
    return widget;
}

} // namespace

TEVRAN::TEVRAN(Toolkit &toolkit, QString dictionaryPath, QWidget *parent)
    : QWidget(parent), m_toolkit(toolkit), m_store(std::move(dictionaryPath))
{
    installAccessibility();
    // While a write waits for another TEVRAN on the same file, the window keeps drawing itself
    // (the busy pointer shows); what the user types waits until the write is done.
    m_store.setWhileWaiting([this] {
        m_waitingForLock = true;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        m_waitingForLock = false;
    });
    setObjectName(QStringLiteral("TEVRAN"));
    setWindowTitle(caption());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    createControls();
    m_layout = std::make_unique<Layout>(this);
    // At the design size and above the client area fills the window; below it, it keeps the
    // design size and scrolls.
    m_client->setMinimumSize(m_layout->clientSize());
    connectControls();
    m_text1->setFocus();
}

TEVRAN::~TEVRAN()
{
    // However the program ends (the window's close box too), a late writer's lines in the old
    // version are carried over first.
    m_store.changedOnDisk();
    // The list's model reads the store's lines; it must go before the store does.
    delete m_list1;
    m_list1 = nullptr;
    delete m_words;
    m_words = nullptr;
}

void TEVRAN::createControls()
{
    m_scroll = named(new QScrollArea(this), u"clientArea");
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus); // not a stop of the tab order
    m_scroll->setWidgetResizable(true);
    m_client = named(new QWidget, u"client");
    m_scroll->setWidget(m_client);
    auto *whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(m_scroll);

    // Created bottom to top; Layout sets the stacking explicitly all the same.
    m_command2 = named(new QPushButton(m_client), u"Command2");
    m_frame1 = named(new QGroupBox(m_client), u"Frame1");
    m_label1 = named(new QLabel(m_frame1), u"Label1");
    m_command6 = named(new QPushButton(m_frame1), u"Command6");
    m_text2 = named(new DetailsBox(m_frame1), u"Text2");
    m_text1 = named(new QLineEdit(m_frame1), u"Text1");
    m_label4 = named(new QLabel(m_frame1), u"Label4");
    // Not a control of the design: it stands beside Label4 only while it has something to say.
    m_label5 = named(new QLabel(m_frame1), u"Label5");
    m_label5->setTextFormat(Qt::PlainText);
    m_label5->hide();
    m_list1 = named(new WordListView(m_frame1), u"List1");
    m_words = new WordListModel(m_store, this);
    m_note = new PassiveNote(m_list1);
    m_list1->setModel(m_words);
    m_frame2 = named(new QGroupBox(m_client), u"Frame2");
    m_text3 = named(new QLineEdit(m_frame2), u"Text3");
    m_text4 = named(new QLineEdit(m_frame2), u"Text4");
    m_text5 = named(new QLineEdit(m_frame2), u"Text5");
    m_command3 = named(new OneFrameButton(m_frame2), u"Command3");
    m_command4 = named(new QPushButton(m_frame2), u"Command4");
    m_label2 = named(new QLabel(m_frame2), u"Label2");
    m_text6 = named(new QLineEdit(m_frame2), u"Text6");
    m_command5 = named(new QPushButton(m_frame2), u"Command5");
    m_label3 = named(new QLabel(m_client), u"Label3");

    for (QPushButton *button : std::initializer_list<QPushButton *>{
             m_command2, m_command3, m_command4, m_command5, m_command6}) {
        // No button is the default: Enter acts only on the button that has the focus.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    for (QLineEdit *box : {m_text1, m_text3, m_text4, m_text5, m_text6})
        box->setMaxLength(std::numeric_limits<int>::max());
    m_list1->setSelectionMode(QAbstractItemView::SingleSelection);

    m_text1->setAccessibleName(QStringLiteral("Kelime ara"));
    m_text2->setAccessibleName(QStringLiteral("Ayrıntılar"));
    m_text3->setAccessibleName(QStringLiteral("Kelime"));
    m_text4->setAccessibleName(QStringLiteral("Birinci açıklama"));
    m_text5->setAccessibleName(QStringLiteral("İkinci açıklama"));
    m_text6->setAccessibleName(QStringLiteral("İçerik arama"));
    m_list1->setAccessibleName(QStringLiteral("Kelime listesi"));
    m_label3->setAccessibleName(QStringLiteral("Toplam"));
    createHints();
}

void TEVRAN::connectControls()
{
    connect(m_command2, &QPushButton::clicked, this, &TEVRAN::Command2_Click);
    connect(m_command3, &QPushButton::clicked, this, &TEVRAN::Command3_Click);
    connect(m_command4, &QPushButton::clicked, this, &TEVRAN::Command4_Click);
    connect(m_command5, &QPushButton::clicked, this, &TEVRAN::Command5_Click);
    connect(m_command6, &QPushButton::clicked, this, &TEVRAN::Command6_Click);
    // Label4 counts the rows the list shows, whatever changed them: a listing, EKLE, a deletion.
    connect(m_words, &QAbstractItemModel::modelReset, this, &TEVRAN::showWordCount);
    connect(m_words, &QAbstractItemModel::rowsInserted, this, &TEVRAN::showWordCount);
    connect(m_words, &QAbstractItemModel::rowsRemoved, this, &TEVRAN::showWordCount);
    connect(m_text1, &QLineEdit::textChanged, this, &TEVRAN::Text1_Change);
    connect(m_text3, &QLineEdit::textChanged, this, &TEVRAN::Text3_Change);
    connect(m_list1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected) {
                // Only a newly selected item is a click; losing the selection is not.
                if (selected.isEmpty())
                    return;
                m_chosenWord = selectedText();
                if (!m_keepingPlace)
                    List1_Click();
            });

    // A control that takes the focus is scrolled into sight when the window is small.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_client->isAncestorOf(now))
            m_scroll->ensureWidgetVisible(now);
    });

    // Each text box's menu names the dictionary's undo and redo beside its own.
    for (QWidget *box :
         std::initializer_list<QWidget *>{m_text1, m_text2, m_text3, m_text4, m_text5, m_text6}) {
        box->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(box, &QWidget::customContextMenuRequested, this,
                [this, box](const QPoint &at) { showBoxMenu(box, at); });
    }

    // Key preview: the window sees every key of its controls before they do, and the label's
    // click comes through here as well.
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_text1, m_text2, m_text3, m_text4, m_text5, m_text6, m_list1, m_command2, m_command3,
             m_command4, m_command5, m_command6, m_label3})
        w->installEventFilter(this);
    // The list's first paint is the first frame: the warm-up comes right after it.
    m_list1->viewport()->installEventFilter(this);
}

int TEVRAN::keyCodeOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KeyEnter;
    case Qt::Key_Escape:
        return KeyEscape;
    case Qt::Key_Down:
        return KeyDown;
    case Qt::Key_Delete:
        return KeyDelete;
    case Qt::Key_F1:
        return KeyF1;
    case Qt::Key_F3:
        return KeyF3;
    case Qt::Key_F4:
        return KeyF4;
    case Qt::Key_F5:
        return KeyF5;
    default:
        break;
    }
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    return 0;
}

int TEVRAN::shiftOf(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? ShiftMask : 0) |
           (modifiers & Qt::ControlModifier ? CtrlMask : 0) |
           (modifiers & Qt::AltModifier ? AltMask : 0);
}

bool TEVRAN::isWindowKey(int keyCode, int shift)
{
    return keyCode == KeyF5 ||
           (keyCode == KeyZ && (shift == CtrlMask || shift == (CtrlMask | ShiftMask))) ||
           (keyCode == KeyY && shift == CtrlMask);
}

bool TEVRAN::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list1->viewport()) {
        if (event->type() == QEvent::Paint && !m_warmed) {
            m_warmed = true;
            m_list1->viewport()->removeEventFilter(this);
            QTimer::singleShot(0, this, &TEVRAN::warmUp);
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_label3) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton &&
                m_label3->rect().contains(mouse->position().toPoint()))
                Label3_Click();
        }
        return QWidget::eventFilter(watched, event);
    }

    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) &&
        (watched == m_text3 || watched == m_text4 || watched == m_text5) &&
        selectChosenText(static_cast<QLineEdit *>(watched), *event))
        return true;
    if (m_retyping)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Esc anywhere is the END button.
        if (key->key() == Qt::Key_Escape) {
            Command2_Click();
            return true;
        }
        const int code = keyCodeOf(key->key());
        const int shift = shiftOf(key->modifiers());
        if (isWindowKey(code, shift)) {
            // Typing comes first, as in every text box; then the dictionary's step. A held key
            // asks once, not once for every repeat after its box has closed.
            if (!undoTyping(watched, code, shift) && !key->isAutoRepeat())
                Form_KeyDown(code, shift);
            return true;
        }
        Form_KeyDown(code, shift);
        if (watched == m_text1)
            Text1_KeyDown(code);
        else if (watched == m_text3)
            Text3_KeyDown(code);
        else if (watched == m_text4)
            Text4_KeyDown(code);
        else if (watched == m_text5)
            Text5_KeyDown(code);
        else if (watched == m_text6)
            Text6_KeyDown(code);
        else if (watched == m_list1)
            List1_KeyDown(code);
        else if (auto *button = qobject_cast<QPushButton *>(watched);
                 button && code == KeyEnter && !key->isAutoRepeat()) {
            // Enter on a focused button presses it, as Space does.
            button->click();
            return true;
        }
        return typeUpperCase(watched, *key);
    }

    if (event->type() == QEvent::KeyRelease && watched == m_text1) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A held key gives one release at its end, not one for every repeat.
        if (!key->isAutoRepeat())
            Text1_KeyUp(keyCodeOf(key->key()));
    }
    return QWidget::eventFilter(watched, event);
}

void TEVRAN::keyPressEvent(QKeyEvent *event)
{
    // A key a control did not take comes up here after the preview has seen it already; only
    // keys that reach the window itself (no control has the focus) are previewed here.
    if (QWidget *focus = focusWidget(); focus && focus != this) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        Command2_Click();
        return;
    }
    const int code = keyCodeOf(event->key());
    const int shift = shiftOf(event->modifiers());
    if (!isWindowKey(code, shift) || !event->isAutoRepeat())
        Form_KeyDown(code, shift);
    QWidget::keyPressEvent(event);
}

// The first key after start-up would render the glyphs that no frame has needed yet (the
// search box is empty at start, the list shows A words only): drawn once now, in every font of
// the window, they are in the glyph caches before the user types.
void TEVRAN::warmUp()
{
    const QString letters = QStringLiteral(
        "ABCÇDEFGĞHIİJKLMNOÖPQRSŞTUÜVWXYZabcçdefgğhıijklmnoöpqrsştuüvwxyz0123456789:.,;-()");
    QImage image(512, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (const QWidget *w : std::initializer_list<const QWidget *>{
             m_text1, m_text2, m_text3, m_text4, m_text5, m_text6, m_list1, m_label3, m_label4,
             m_command3, m_command4, m_command5, m_command6})
        if (w) {
            painter.setFont(w->font());
            painter.drawText(QPointF(0, 32), letters);
        }
}

void TEVRAN::showEvent(QShowEvent *event)
{
    if (!m_loaded)
        load();
    QWidget::showEvent(event);
}

void TEVRAN::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_layout && !isMinimized())
        m_layout->applyWidthRule();
}

void TEVRAN::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (m_layout && event->type() == QEvent::WindowStateChange && !isMinimized())
        m_layout->applyWidthRule();
}

void TEVRAN::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    Form_Load();
    watchFile();
}

void TEVRAN::showListing(std::vector<EntryId> ids, bool plainLetters)
{
    m_words->setEntries(std::move(ids));
    showPlainLettersNote(plainLetters);
}

void TEVRAN::showListing(SortedListing listing)
{
    const bool plainLetters = listing.plainLetters;
    m_words->setListing(std::move(listing));
    showPlainLettersNote(plainLetters);
}

void TEVRAN::showWordCount()
{
    const qsizetype count = m_words->count();
    m_label4->setText(QStringLiteral("Kelime Sayısı: ") + QString::number(count));
    m_label4->adjustSize();
    // The benchmark of the real program checks from outside that the list it timed holds the
    // words it should; nothing else reads this.
    static const bool sayCounts = qEnvironmentVariableIntValue("TEVRAN_BENCH_COUNTS") == 1;
    if (sayCounts)
        std::fprintf(stderr, "Kelime Sayısı: %lld\n", static_cast<long long>(count));
}

void TEVRAN::showTotal(bool repaintNow)
{
    const QString total = QString::number(m_store.TOPLAM());
    m_label3->setText(total);
    // The caption is the bare number; a screen reader says what it counts.
    m_label3->setAccessibleName(QStringLiteral("Toplam: ") + total);
    if (repaintNow)
        m_label3->repaint();
}

QString TEVRAN::selectedText() const
{
    const QModelIndexList rows = m_list1->selectionModel()->selectedIndexes();
    if (rows.isEmpty())
        return {};
    return m_words->text(rows.first().row());
}

bool TEVRAN::moveToList()
{
    m_list1->setFocus();
    if (m_words->count() == 0)
        return false;
    const QModelIndex first = m_words->index(0);
    if (m_list1->selectionModel()->isSelected(first))
        List1_Click(); // selecting the selected item again still counts as a click
    else
        m_list1->setCurrentIndex(first); // fires the list's click through the selection
    return true;
}

} // namespace tevran
