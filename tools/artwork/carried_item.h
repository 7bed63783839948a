// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

/** The pointer while a list item is carried: a music file card in motion, 32 x 32 pixels. */
QImage DrawCarriedItem();
