// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress_caption.h"

#include <QFontMetrics>

namespace {
// The label is kept whole only while the name keeps at least this share of the room.
constexpr double LeastNameShare = 0.5;
} // namespace

QString FittedProgressCaption(const QString &caption, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(caption) <= width)
        return caption;
    const QString separator = QStringLiteral(": ");
    const qsizetype split = caption.indexOf(separator);
    if (split >= 0) {
        const QString label = caption.left(split + separator.size());
        const int nameRoom = width - metrics.horizontalAdvance(label);
        if (nameRoom >= width * LeastNameShare)
            return label + metrics.elidedText(caption.mid(label.size()), Qt::ElideMiddle, nameRoom);
    }
    return metrics.elidedText(caption, Qt::ElideMiddle, width);
}
