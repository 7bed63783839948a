// SPDX-License-Identifier: GPL-3.0-or-later
#include "application_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {
// Everything is drawn on a 256-unit grid and scaled to the requested size.
constexpr double Grid = 256;

// A 228-unit rounded tile sits inside a 14-unit margin on the 256-unit grid, with its gradient
// running from the top-left corner to the bottom-right one.
void DrawTile(QPainter &painter)
{
    const QRectF tile(14, 14, 228, 228);
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, QColor(66, 133, 236));
    fill.setColorAt(1, QColor(18, 160, 142));
    painter.setPen(QPen(QColor(18, 72, 120, 160), 3));
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, 50, 50);

    // A soft sheen over the upper half.
    QPainterPath sheen;
    sheen.addRoundedRect(tile.adjusted(6, 6, -6, -6), 44, 44);
    QPainterPath upper;
    // The ellipse spans y from -150 to 140, so intersecting it with the inset tile keeps only the
    // part above roughly y 140.
    upper.addEllipse(QRectF(-60, -150, 376, 290));
    QLinearGradient light(QPointF(0, 20), QPointF(0, 140));
    light.setColorAt(0, QColor(255, 255, 255, 70));
    light.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(light);
    painter.drawPath(sheen.intersected(upper));
}

QPainterPath NoteHead(QPointF centre)
{
    QPainterPath head;
    head.addEllipse(QPointF(0, 0), 27, 19);
    QTransform place;
    place.translate(centre.x(), centre.y());
    // A negative angle turns counter-clockwise on screen, which tilts the oval's long axis up to
    // the right.
    place.rotate(-24);
    return place.map(head);
}

QPainterPath Notes()
{
    const QPointF first(68, 162);
    const QPointF second(144, 140);
    const double stemWidth = 12;
    // The stems rise from the right side of each head to the beam.
    const double firstStem = first.x() + 20;
    const double secondStem = second.x() + 20;

    QPainterPath notes = NoteHead(first).united(NoteHead(second));
    // Each stem runs from its top (60 and 40) to 4 units above its head's centre: 60 to 158 and 40
    // to 136.
    notes.addRect(QRectF(firstStem, 60, stemWidth, first.y() - 64));
    notes.addRect(QRectF(secondStem, 40, stemWidth, second.y() - 44));

    QPainterPath beam;
    // The beam is a band 32 units thick that slopes from the first stem's left edge up to the
    // second stem's right edge, covering both stem tops.
    beam.moveTo(firstStem, 58);
    beam.lineTo(secondStem + stemWidth, 38);
    beam.lineTo(secondStem + stemWidth, 70);
    beam.lineTo(firstStem, 90);
    beam.closeSubpath();
    // The union removes inner edges, so the translucent shadow is painted once where parts overlap
    // instead of darkening twice.
    return notes.united(beam).simplified();
}

void DrawArrowArc(QPainter &painter, QPointF centre, double radius, double startDegrees, double spanDegrees)
{
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    painter.setBrush(Qt::NoBrush);
    // Qt takes arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    painter.drawArc(circle, int(startDegrees * 16), int(spanDegrees * 16));

    // The arrowhead sits at the end of the arc and points along it.
    const double end = (startDegrees + spanDegrees) * std::numbers::pi / 180;
    // The y term is subtracted because screen y grows downward; this matches drawArc's
    // counter-clockwise angles.
    const QPointF tip(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
    const QPointF along(-std::sin(end), -std::cos(end)); // counter-clockwise, on screen
    const QPointF across(std::cos(end), -std::sin(end));
    // With radius 24 the arrowhead is 14.88 units: its point lies 11.2 units ahead of the arc's
    // end and its base is 16.4 units wide.
    const double length = radius * 0.62;
    QPainterPath head;
    head.moveTo(tip + along * (length * 0.75));
    head.lineTo(tip + across * (length * 0.55));
    head.lineTo(tip - across * (length * 0.55));
    head.closeSubpath();
    // save() and restore() keep the caller's 9-unit white pen in place for the next arc.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(head);
    painter.restore();
}

void DrawBadge(QPainter &painter)
{
    const QPointF centre(192, 192);
    const double radius = 45;
    // The gradient's centre sits 16 units up and to the left of the badge's centre, so the
    // lightest orange falls at its upper left.
    QRadialGradient fill(centre - QPointF(16, 16), radius * 1.4);
    fill.setColorAt(0, QColor(255, 196, 84));
    fill.setColorAt(1, QColor(240, 118, 12));
    painter.setPen(QPen(Qt::white, 8));
    painter.setBrush(fill);
    painter.drawEllipse(centre, radius, radius);

    painter.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::FlatCap));
    // The two 120-degree arcs, 200 to 320 and 20 to 140, leave 60-degree gaps and point their
    // heads the same way round.
    DrawArrowArc(painter, centre, 24, 200, 120);
    DrawArrowArc(painter, centre, 24, 20, 120);
}
} // namespace

QImage DrawApplicationIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Grid units map to pixels by this factor: a 64-pixel icon scales by 0.25.
    painter.scale(size / Grid, size / Grid);

    DrawTile(painter);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(10, 40, 80, 70));
    // The same shape, offset by (4, 6) in translucent dark blue, forms a drop shadow beneath the
    // white notes.
    painter.drawPath(Notes().translated(4, 6));
    painter.setBrush(Qt::white);
    painter.drawPath(Notes());

    // The badge is drawn last so that it covers the tile's lower-right corner.
    DrawBadge(painter);
    painter.end();
    return image;
}
