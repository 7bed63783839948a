// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sound.h"

#include <string>

/** Writes the sound as a 16-bit PCM WAV file; false when the file cannot be written. */
bool WriteWavFile(const Sound &sound, const std::string &path);
