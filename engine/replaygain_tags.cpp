// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/replaygain_tags.h"

#include "engine/id3v2_tag_writer.h"
#include "engine/mp4_freeform_atoms.h"
#include "platform/staged_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace engine {

namespace {

constexpr std::size_t AtomHeader = 8;
constexpr std::size_t Id3Header = 10;

// Snprintf truncates to fit the 32 bytes, which hold a gain like "-3.50 dB" or a peak like
// "0.987654".
std::string Formatted(const char *format, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The gain, when the loudness can be measured, and the peak, which silence has too: a result
// measured shows it by its peak.
void AddPair(TagFields &fields, const char *scope, const Loudness &loudness)
{
    // The gain is the reference less the measured loudness: with a reference 4.5 above the measure
    // it is "4.50 dB". A non-finite loudness, such as that of silence, gives no gain.
    if (std::isfinite(loudness.integratedLufs))
        fields.push_back({std::string("replaygain_") + scope + "_gain",
                          Formatted("%.2f dB", ReplayGainReferenceLufs - loudness.integratedLufs)});
    if (std::isfinite(loudness.samplePeak))
        fields.push_back({std::string("replaygain_") + scope + "_peak", Formatted("%.6f", loudness.samplePeak)});
}

std::uint32_t Big32(const std::string &bytes, std::size_t at)
{
    const auto byte
        = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// Each byte gives its low seven bits; the top bit is masked off, not checked.
std::uint32_t SyncSafe32(const std::string &bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 7 | (static_cast<unsigned char>(bytes[at + i]) & 0x7F);
    return value;
}

// The file with `fields` in the free-form atoms of its moov, which must be its last top-level atom.
std::string WithMp4Fields(std::string bytes, const TagFields &fields)
{
    // Top-level atoms are walked by their sizes; only a moov that ends exactly at the file's end
    // qualifies, so growing it moves no media data.
    std::size_t at = 0;
    while (at + AtomHeader <= bytes.size()) {
        const std::uint32_t size = Big32(bytes, at);
        // A size below 8 (such as the 1 of a 64-bit size) or one past the end stops the walk, and
        // the function then throws.
        if (size < AtomHeader || size > bytes.size() - at)
            break;
        if (bytes.compare(at + 4, 4, "moov") == 0 && at + size == bytes.size()) {
            std::string moov = bytes.substr(at);
            if (!AddFreeformAtoms(moov, fields))
                break;
            // The moov and everything after it are replaced by the grown moov.
            bytes.replace(at, std::string::npos, moov);
            return bytes;
        }
        at += size;
    }
    throw std::runtime_error("it holds no moov/udta/meta/ilst at its end");
}

// The file with `fields` as frames of its leading ID3v2.4 tag, made when it has none.
std::string WithId3Fields(std::string bytes, const TagFields &fields)
{
    const std::string added = Id3v24Tag(fields);
    // With no fields the file is returned unchanged.
    if (added.empty())
        return bytes;
    // A file without a leading ID3v2.4 header gets the new tag put before its bytes.
    if (bytes.size() < Id3Header || bytes.compare(0, 4, std::string("ID3\x04", 4)) != 0)
        return added + bytes;
    // A set flag could mean an extended header or a footer, which change where the frames end, so
    // any flags make the function throw rather than guess.
    if (bytes[5] != 0)
        throw std::runtime_error("its ID3 tag has flags this writer does not keep");
    const std::uint32_t size = SyncSafe32(bytes, 6);
    const std::string frames = added.substr(Id3Header);
    // The new frames go right after the tag's declared size, and the header's size grows by
    // theirs, written back syncsafe.
    bytes.insert(Id3Header + size, frames);
    const std::uint32_t total = size + static_cast<std::uint32_t>(frames.size());
    for (std::size_t i = 0; i < 4; ++i)
        bytes[6 + i] = static_cast<char>(total >> (21 - 7 * i) & 0x7F);
    return bytes;
}

// The track peak a file's tags give, from its container or its streams; nothing when none.
std::optional<double> TrackPeakOf(const std::filesystem::path &file)
{
    AVFormatContext *format = nullptr;
    // A file that libavformat cannot open gives nothing.
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0)
        return std::nullopt;
    const AVDictionaryEntry *entry = av_dict_get(format->metadata, "replaygain_track_peak", nullptr, 0);
    // The container's metadata is searched first, then each stream's in order; the first match
    // wins.
    for (unsigned i = 0; !entry && i < format->nb_streams; ++i)
        entry = av_dict_get(format->streams[i]->metadata, "replaygain_track_peak", nullptr, 0);
    std::optional<double> peak;
    // Strtod gives 0 for text that holds no number.
    if (entry)
        peak = std::strtod(entry->value, nullptr);
    avformat_close_input(&format);
    return peak;
}

} // namespace

TagFields ReplayGainFields(const Loudness &track, const std::optional<Loudness> &album)
{
    TagFields fields;
    // The track pair is always added, as far as its values are finite; the album pair only when an
    // album loudness is given.
    AddPair(fields, "track", track);
    if (album)
        AddPair(fields, "album", *album);
    return fields;
}

bool ResultCarriesMeasuredReplayGain(const std::filesystem::path &result, const std::filesystem::path &source)
{
    const std::optional<double> resultPeak = TrackPeakOf(result);
    if (!resultPeak)
        return false;
    // The source's own value, carried over by a run without --replaygain, is no measure of the result.
    const std::optional<double> sourcePeak = TrackPeakOf(source);
    // Peaks are written with six decimals, so two values that print differently differ by at least
    // 1e-6; a gap above 5e-7 means the result's peak is not the source's carried over. A source
    // with no peak means any peak found in the result was measured.
    return !sourcePeak || std::abs(*resultPeak - *sourcePeak) > 5e-7;
}

void AddTagsToResult(const std::filesystem::path &result, OutputFormat format, const TagFields &fields)
{
    try {
        // The whole result is read into memory before anything is rewritten.
        std::ifstream in(result, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof())
            throw std::runtime_error("cannot read it");
        bytes = format == OutputFormat::Mp4 ? WithMp4Fields(std::move(bytes), fields)
                                            : WithId3Fields(std::move(bytes), fields);
        // The new bytes go through a StagedFile for the result; commit is reached only when the
        // write returned no error, so a throw before it skips the commit.
        platform::StagedFile file(result);
        if (const int error = file.write(bytes.data(), bytes.size()); error != 0)
            throw std::system_error(error, std::generic_category(), "cannot write it");
        file.commit();
    } catch (const std::exception &error) {
        // Every failure, a system_error included, is rethrown as a runtime_error naming the file;
        // the system's code survives only in the message text.
        throw std::runtime_error("cannot add the ReplayGain tags to '" + result.string() + "': " + error.what());
    }
}

} // namespace engine
