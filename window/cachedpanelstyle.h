// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QProxyStyle>

namespace tevran {

// The program's style, drawing as the one it stands for, except that a text box's panel (its
// background and rounded frame) is drawn once for each size and look and shown again from a
// picture. The style strokes the frame through the raster engine's worker threads, which costs
// more than the frame is worth: the search box is drawn at every key, and an addition draws the
// word box and both detail boxes again once they are emptied.
class CachedPanelStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit CachedPanelStyle(const QString &key);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};

} // namespace tevran
