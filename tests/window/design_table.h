// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

/** Where each control of the main window sits by design, in twips within its container. */
struct Placement
{
    const char *name;
    const char *container;
    int left, top, width, height;

    /** The rectangle in pixels at 96 dots per inch: 15 twips a pixel. */
    QRect pixels() const { return QRect(left / 15, top / 15, width / 15, height / 15); }
};

inline constexpr Placement DesignTable[] = {
    {"ListView1", "Form1", 120, 120, 7800, 2535},    {"PushButton1", "Form1", 120, 2750, 3840, 405},
    {"PushButton3", "Form1", 4080, 2750, 3840, 405}, {"PushButton7", "Form1", 120, 3260, 3840, 405},
    {"PushButton8", "Form1", 4080, 3260, 3840, 405}, {"Frame5", "Form1", 120, 3740, 7800, 1815},
    {"Option1", "Frame5", 240, 300, 3615, 255},      {"Frame3", "Frame5", 480, 510, 6840, 810},
    {"Text1", "Frame3", 240, 300, 5670, 345},        {"PushButton4", "Frame3", 6000, 300, 600, 345},
    {"Option2", "Frame5", 240, 1410, 3615, 255},     {"PushButton2", "Form1", 120, 5670, 7800, 405},
    {"ProgressBar1", "Form1", 120, 6190, 7800, 405},
};
