// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

/**
 * The application's emblem at a given size in pixels: a beamed pair of notes on a
 * blue-to-teal tile, with an orange badge of two turning arrows for the conversion.
 */
QImage DrawApplicationIcon(int size);
