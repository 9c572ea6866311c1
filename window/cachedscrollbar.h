// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <vector>

namespace tevran {

// A scroll bar that keeps pictures of its last few looks and shows one again while nothing it
// draws differs from it. The style paints the bar's gradients through the raster engine's
// worker threads, which costs more than the bar is worth: the word list's bar is drawn again at
// every key of the search box, and mostly looks as it did one or two keys before. While the
// mouse is over the bar or a button is held, the bar draws itself as usual: its hovered and
// pressed parts are not in its style option.
class CachedScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit CachedScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    /// Draws now, while the program is idle, the look the bar takes at its start with this
    /// range and page step, for a list that the next key may bring.
    void prepareLook(int maximum, int pageStep);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Where the style puts the bar's parts for an option: the range and the value reach the
    // look only through these, and through whether the value stands at an end.
    struct Parts
    {
        QRect slider, addLine, subLine;
        bool empty = false, atMinimum = false, atMaximum = false;
        bool operator==(const Parts &) const = default;
    };
    struct Picture
    {
        QPixmap pixmap;
        QStyleOptionSlider option; // what it was drawn for
        Parts parts;
        qint64 palette = 0; // the option's palette's cache key
        const QStyle *style = nullptr;
    };
    Parts partsOf(const QStyleOptionSlider &option) const;
    QStyleOptionSlider restingOption() const;
    // The kept picture for the option, drawn now when there is none.
    std::vector<Picture>::iterator pictureOf(const QStyleOptionSlider &option);

    // A widget shown asks for its first drawing by an event it posts as it shows, which comes
    // only after the frame already asked for: a bar that comes with a new list would be drawn
    // a frame after the list, a second trip to the display, and so would its container (whose
    // background is its parent's). Both are asked for at once instead, and the posted event is
    // let go when the widget was drawn meanwhile.
    enum class FirstDrawing
    {
        None,    // no posted event is waiting
        Waiting, // shown, the posted event on its way, not drawn yet
        Drawn,   // drawn since it was shown: the posted event asks for nothing new
    };
    // Notes a Show, Paint or UpdateLater event of the bar or its container; true when the
    // event is to be let go.
    static bool follow(FirstDrawing &state, QEvent::Type type);
    bool shows(const Picture &picture, const QStyleOptionSlider &option, const Parts &parts) const;

    // The looks of the last lists, of the keys taken back to them and of the lists the next
    // key may bring, the latest first.
    static constexpr size_t Kept = 16;
    std::vector<Picture> m_pictures;
    FirstDrawing m_drawing = FirstDrawing::None;
    FirstDrawing m_containerDrawing = FirstDrawing::None;
    QWidget *m_container = nullptr; // the parent whose events are followed
};

} // namespace tevran
