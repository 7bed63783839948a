// SPDX-License-Identifier: GPL-3.0-or-later
#include "carried_item.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int Size = 32;
const QColor Ink(35, 84, 140);

// The page outline with its top-right corner cut off diagonally from (22.5, 3.5) to (27.5, 8.5).
// The half-pixel coordinates centre the 1-pixel pen on whole pixels, so the outline stays sharp
// under antialiasing.
QPainterPath Page()
{
    QPainterPath page;
    page.moveTo(9.5, 3.5);
    page.lineTo(22.5, 3.5);
    page.lineTo(27.5, 8.5);
    page.lineTo(27.5, 28.5);
    page.lineTo(9.5, 28.5);
    page.closeSubpath();
    return page;
}

void DrawNote(QPainter &painter)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink);
    // save and restore keep the translate and rotate to the note head alone, so the stem and flag
    // below are drawn in plain image coordinates.
    painter.save();
    painter.translate(16.2, 22.6);
    painter.rotate(-22);
    painter.drawEllipse(QPointF(0, 0), 3.1, 2.2);
    painter.restore();
    // The stem rises from y 22.5 to 11.5, with its right edge at x 19.7, where the flag path
    // begins.
    painter.drawRect(QRectF(18.3, 11.5, 1.4, 11));

    QPainterPath flag;
    flag.moveTo(19.7, 11.5);
    flag.cubicTo(20.5, 14.5, 24.5, 14.5, 23, 19);
    flag.cubicTo(23.2, 16, 21.5, 15.5, 19.7, 15);
    flag.closeSubpath();
    painter.drawPath(flag);
}
} // namespace

QImage DrawCarriedItem()
{
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // Motion lines on the left say the card is on its way.
    painter.setPen(QPen(QColor(90, 110, 135, 190), 1.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(2.5, 11.5), QPointF(6.5, 11.5));
    painter.drawLine(QPointF(1.5, 16.5), QPointF(6.5, 16.5));
    painter.drawLine(QPointF(2.5, 21.5), QPointF(6.5, 21.5));

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 55));
    // The shadow uses the same outline shifted 1.5 pixels right and down, and is drawn first so
    // the page covers all of it but a sliver.
    painter.drawPath(Page().translated(1.5, 1.5));

    QLinearGradient paper(QPointF(9, 3), QPointF(27, 29));
    paper.setColorAt(0, Qt::white);
    paper.setColorAt(1, QColor(214, 230, 247));
    painter.setBrush(paper);
    painter.setPen(QPen(Ink, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // This ink pen stays set for the fold below, so the fold gets the same outline as the page.
    painter.drawPath(Page());

    QPainterPath fold;
    fold.moveTo(22.5, 3.5);
    fold.lineTo(22.5, 8.5);
    fold.lineTo(27.5, 8.5);
    fold.closeSubpath();
    painter.setBrush(QColor(180, 205, 232));
    // The fold triangle is drawn after the page so its darker fill covers the page's cut corner.
    painter.drawPath(fold);

    // The note goes last so it sits on top. DrawNote switches to NoPen, so the note has no
    // outline.
    DrawNote(painter);
    painter.end();
    return image;
}
