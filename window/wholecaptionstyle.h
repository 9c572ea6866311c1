// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QProxyStyle>

namespace tevran {

// A push button's caption drawn in a text area that holds all of its letters. The native
// Windows style leaves, inside the theme's content margins, a text area of about 14 pixels in
// the design's 22-pixel buttons and clips the caption to it, while the design's 14-point
// captions reach higher (the marks of Ğ, İ and Ş) and lower (the tail of g). Here the text area
// keeps the theme's side margins and grows up and down, about its own centre, as far as the
// caption's letters reach, so that the design's fonts and the buttons' sizes both stay and the
// caption sits where the style puts it. A caption whose area was made from rounded advances
// (a frame's title) and falls short of its laid-out line by less than a pixel is drawn
// unclipped, not with its last letter cut; the control still clips what it draws.
class WholeCaptionStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit WholeCaptionStyle(QStyle *base);

    QRect subElementRect(SubElement element, const QStyleOption *option,
                         const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette,
                      bool enabled, const QString &text,
                      QPalette::ColorRole textRole = QPalette::NoRole) const override;
};

/// The program's style: the platform's own (baseKey), with text box panels kept as pictures
/// and, on Windows, push-button captions drawn whole.
QStyle *makeProgramStyle(const QString &baseKey);

} // namespace tevran
