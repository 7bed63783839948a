// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sound.h"

#include <optional>
#include <string>

/**
 * The sample pieces, by name: "chords" and "arpeggio" (stereo, 44.1 kHz, about 8 s),
 * "sweep" (stereo, 44.1 kHz, 7 s) and "bells" (mono, 22.05 kHz, 7 s). Nothing for an unknown name.
 */
std::optional<Sound> ComposePiece(const std::string &name);
