// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPoint>

/** The pointing hand shown over push buttons: 32 x 32 pixels, index finger up. */
QImage DrawHandCursor();

/** The pixel under the tip of the index finger, where the hand points. */
QPoint HandCursorHotspot();
