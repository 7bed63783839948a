// SPDX-License-Identifier: GPL-3.0-or-later
#include "back_colour.h"

#include <QWidget>

void SetBackColour(QWidget *control, const QColor &colour)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, colour);
    // Buttons such as option buttons fill their background from the Button role.
    palette.setColor(control->backgroundRole(), colour);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}
