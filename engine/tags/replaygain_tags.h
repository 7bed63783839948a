// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/output_format.h"
#include "engine/audio/loudness_meter.h"
#include "engine/tags/tag_field.h"

#include <filesystem>
#include <optional>

namespace engine {

/** The loudness ReplayGain 2.0 brings every track to. */
inline constexpr double ReplayGainReferenceLufs = -18.0;

/**
 * ReplayGain 2.0 fields for a track measured as `track` and, when given, its album:
 * replaygain_track_gain ("-3.21 dB": the reference less the integrated loudness),
 * replaygain_track_peak ("0.987654"), then the album's pair. A loudness that cannot be measured
 * (silence) gives no gain for it, only its peak.
 */
TagFields ReplayGainFields(const Loudness &track, const std::optional<Loudness> &album);

/**
 * Adds `fields` to the tags of a result this engine wrote, without touching its audio, with the
 * writer a conversion uses: into an .m4a as free-form items (WriteMp4Tags), or into a .aac's
 * ID3v2.4 tag (one is put at the start when there is none); fields of the same names are
 * replaced. The new file is written beside it and replaces it whole. Throws ConversionFailure
 * naming the file, of the kind the failure was (output-full when its disk filled).
 */
void AddTagsToResult(const std::filesystem::path &result, OutputFormat format, const TagFields &fields);

/**
 * Whether a result holds a track's ReplayGain measured for it: a peak (which every measured track
 * has) other than the one its source carries, which a run without measuring copies over.
 */
bool ResultCarriesMeasuredReplayGain(const std::filesystem::path &result, const std::filesystem::path &source);

} // namespace engine
