// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "cachedpanelstyle.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyleOptionFrame>

namespace tevran {

CachedPanelStyle::CachedPanelStyle(const QString &key) : QProxyStyle(key) {}

void CachedPanelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                     QPainter *painter, const QWidget *widget) const
{
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    // Only a text box of its own: the one inside a combo or spin box is drawn by its owner's
    // rules, and a panel drawn without a widget may be drawn for anything.
    const bool own = element == PE_PanelLineEdit && frame &&
                     qobject_cast<const QLineEdit *>(widget) &&
                     !qobject_cast<const QComboBox *>(widget->parentWidget()) &&
                     !qobject_cast<const QAbstractSpinBox *>(widget->parentWidget());
    const QSize size = option->rect.size();
    // A picture is shown pixel for pixel: not where it would be scaled, by a painter turned or
    // scaled, or by a pixel ratio that is not whole (150 %), where drawing it anew is sharper.
    const qreal ratio = painter->device()->devicePixelRatio();
    const bool pixelForPixel = painter->transform().type() <= QTransform::TxTranslate &&
                               ratio == qreal(qRound(ratio)) && ratio >= 1;
    if (!own || !pixelForPixel || size.isEmpty() || size.width() > 4096 || size.height() > 512) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Everything the panel's look can follow from.
    const QString key = QStringLiteral("tevran-panel-%1x%2-%3-%4-%5-%6-%7-%8")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(uint(option->state))
                            .arg(option->palette.cacheKey())
                            .arg(ratio)
                            .arg(frame->lineWidth)
                            .arg(uint(frame->features))
                            .arg(int(option->direction));
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = QPixmap(size * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QStyleOptionFrame at(*frame);
        at.rect = QRect(QPoint(0, 0), size);
        QPainter p(&picture);
        QProxyStyle::drawPrimitive(element, &at, &p, widget);
        p.end();
        QPixmapCache::insert(key, picture);
    }
    painter->drawPixmap(option->rect.topLeft(), picture);
}

} // namespace tevran
