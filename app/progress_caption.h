// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QFontMetrics;

/**
 * A progress caption shortened, where it is wider than `width` pixels in the font, to fit:
 * the text after its first ": " (a file name) loses characters from its middle, so that the
 * label before it and the name's end stay in view. A caption without ": ", or whose label
 * alone takes most of the room, is shortened in its middle as a whole.
 */
QString FittedProgressCaption(const QString &caption, const QFontMetrics &metrics, int width);
