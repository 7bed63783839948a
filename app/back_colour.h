// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QColor;
class QWidget;

/** Paints a control's background in a colour, whichever palette role the control fills it from. */
void SetBackColour(QWidget *control, const QColor &colour);
