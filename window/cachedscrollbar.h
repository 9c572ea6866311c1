// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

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

protected:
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
    bool shows(const Picture &picture, const QStyleOptionSlider &option, const Parts &parts) const;

    // The looks of the last lists and of the keys taken back to them, the latest first.
    static constexpr size_t Kept = 8;
    std::vector<Picture> m_pictures;
};

} // namespace tevran
