// SPDX-License-Identifier: GPL-3.0-or-later
#include "hand_cursor.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace {
constexpr int Size = 32;
// The index finger runs from x 9.5 to 15.5; its rounded top touches y 1.5.
constexpr double FingerLeft = 9.5;
constexpr double FingerRight = 15.5;
constexpr double FingerTop = 1.5;

QPainterPath Rounded(double left, double top, double right, double bottom, double radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(left, top), QPointF(right, bottom)), radius, radius);
    return path;
}

QPainterPath HandOutline()
{
    QPainterPath hand = Rounded(FingerLeft, FingerTop, FingerRight, 19, 3);
    hand = hand.united(Rounded(FingerRight - 0.5, 9.5, 20.5, 20, 2.5));
    hand = hand.united(Rounded(20, 11, 25, 21, 2.4));
    hand = hand.united(Rounded(24.5, 13.5, 28.5, 22, 2));

    QPainterPath palm;
    palm.moveTo(FingerLeft, 16);
    palm.lineTo(28.5, 16);
    palm.lineTo(28.5, 23);
    palm.cubicTo(28.5, 27, 26.5, 30.5, 23, 30.5);
    palm.lineTo(15, 30.5);
    palm.cubicTo(12.5, 30.5, 11, 29, 9.5, 26.5);
    palm.closeSubpath();
    hand = hand.united(palm);

    // The thumb lies against the palm, pointing up and to the left.
    QPainterPath thumbLine;
    thumbLine.moveTo(4.5, 16.5);
    thumbLine.lineTo(11, 24.5);
    QPainterPathStroker thumb;
    thumb.setWidth(5.5);
    thumb.setCapStyle(Qt::RoundCap);
    return hand.united(thumb.createStroke(thumbLine)).simplified();
}
} // namespace

QImage DrawHandCursor()
{
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // A soft shadow below and to the right keeps the hand visible on white.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawPath(HandOutline().translated(1, 1));

    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(HandOutline());

    // The gaps between the folded fingers.
    painter.setPen(QPen(QColor(40, 40, 40), 1.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(FingerRight, 12), QPointF(FingerRight, 18));
    painter.drawLine(QPointF(20.5, 13.5), QPointF(20.5, 18.5));
    painter.drawLine(QPointF(24.8, 16), QPointF(24.8, 19.5));
    painter.end();
    return image;
}

QPoint HandCursorHotspot()
{
    return QPoint(int((FingerLeft + FingerRight) / 2), int(FingerTop));
}
