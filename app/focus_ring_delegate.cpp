// SPDX-License-Identifier: GPL-3.0-or-later
#include "focus_ring_delegate.h"

#include <QPainter>

void FocusRingDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    // The view sets this state on its current item only while it has the focus.
    if (!(option.state & QStyle::State_HasFocus))
        return;
    constexpr int Width = 2;
    painter->save();
    painter->setPen(QPen(option.palette.color(QPalette::Active, QPalette::Highlight), Width));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option.rect.adjusted(Width / 2, Width / 2, -Width / 2, -Width / 2));
    painter->restore();
}
