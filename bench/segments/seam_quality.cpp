// SPDX-License-Identifier: GPL-3.0-or-later
// Compares an encode made in segments (TEST) with the same source encoded whole (WHOLE), window
// by window against the SOURCE, and prints one `name: value` line per measure for a script to
// read. The script judges; this program only measures.
//
//   seam_quality SOURCE WHOLE[@K] TEST[@K] [--seams N1,N2,...] [--shifted FILE[@K] ...] [--window SAMPLES]
//
// SOURCE, WHOLE and TEST are any files FFmpeg reads, lined up on sample 0 of the source (an .m4a
// is, by its edit list); a raw ADTS .aac has its 1024 priming samples dropped. FILE@K says that
// the file's sample 0 is the source's sample K; K < 0: the file starts with -K samples that are
// not in the source, which are dropped (WHOLE and TEST take only that kind). --seams gives the
// seams in samples of the source. --shifted names whole encodes of the source made with the frame
// grid elsewhere: their worst 1 % of windows shows how much that measure varies by chance. The
// window is 100 ms unless --window says otherwise.
//
// Exit status: 0 when measured, 2 on a usage or decoding error.
#include "support/window_snr.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Encode
{
    std::string path;
    std::int64_t offset = 0; // the source's sample that the file's sample 0 holds
};

[[noreturn]] void Usage(const std::string &why)
{
    std::fprintf(stderr,
                 "seam_quality: %s\n"
                 "usage: seam_quality SOURCE WHOLE[@K] TEST[@K] [--seams N1,N2,...] [--shifted FILE[@K] ...]"
                 " [--window SAMPLES]\n",
                 why.c_str());
    std::exit(2);
}

bool ParseInteger(const std::string &text, std::int64_t &value)
{
    if (text.empty())
        return false;
    std::size_t used = 0;
    try {
        value = std::stoll(text, &used);
    } catch (const std::exception &) {
        return false;
    }
    return used == text.size();
}

// FILE@K when what follows the last '@' is a whole number, else the whole text is the file.
Encode ParseEncode(const std::string &text)
{
    const std::size_t at = text.rfind('@');
    std::int64_t offset = 0;
    if (at != std::string::npos && at > 0 && ParseInteger(text.substr(at + 1), offset))
        return {text.substr(0, at), offset};
    return {text, 0};
}

bool IsAdts(const std::string &path)
{
    if (path.size() < 4)
        return false;
    std::string extension = path.substr(path.size() - 4);
    for (char &c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".aac";
}

DecodedAudio DecodeOrExit(const std::string &path, std::int64_t drop)
{
    DecodedAudio audio = DecodeAudio(path, drop + (IsAdts(path) ? AacPrimingSamples : 0));
    if (!audio.ok()) {
        std::fprintf(stderr, "seam_quality: %s\n", audio.error.c_str());
        std::exit(2);
    }
    return audio;
}

// The per-window SNR of an encode against the source, lined up by its offset.
std::vector<double> EncodeSnr(const DecodedAudio &source, const Encode &encode, int window)
{
    const DecodedAudio decoded = DecodeOrExit(encode.path, encode.offset < 0 ? -encode.offset : 0);
    const std::size_t later = encode.offset > 0 ? static_cast<std::size_t>(encode.offset) : 0;
    try {
        return later > 0 ? WindowSnrDb(AudioFrom(source, later), decoded, window)
                         : WindowSnrDb(source, decoded, window);
    } catch (const std::invalid_argument &error) {
        std::fprintf(stderr, "seam_quality: %s: %s\n", encode.path.c_str(), error.what());
        std::exit(2);
    }
}

void Print(const std::string &name, double value)
{
    std::printf("%-34s %.3f\n", (name + ":").c_str(), value);
}

void Print(const std::string &name, std::int64_t value)
{
    std::printf("%-34s %lld\n", (name + ":").c_str(), static_cast<long long>(value));
}

struct Arguments
{
    std::vector<std::string> files; // SOURCE, WHOLE, TEST
    std::vector<std::int64_t> seams;
    std::vector<Encode> shifted;
    std::int64_t window = 0; // 0: 100 ms of the source
};

std::vector<std::int64_t> ParseSeams(const std::string &list)
{
    std::vector<std::int64_t> seams;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        std::int64_t seam = 0;
        if (!ParseInteger(list.substr(start, comma - start), seam) || seam < 0)
            Usage("not a sample position in --seams: " + list);
        seams.push_back(seam);
        start = comma + 1;
    }
    return seams;
}

Arguments ParseArguments(int argc, char **argv)
{
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--seams") {
            if (++i >= argc)
                Usage("--seams needs a list");
            const std::vector<std::int64_t> seams = ParseSeams(argv[i]);
            arguments.seams.insert(arguments.seams.end(), seams.begin(), seams.end());
        } else if (argument == "--shifted") {
            if (i + 1 >= argc)
                Usage("--shifted needs a file");
            while (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0)
                arguments.shifted.push_back(ParseEncode(argv[++i]));
        } else if (argument == "--window") {
            if (++i >= argc || !ParseInteger(argv[i], arguments.window) || arguments.window <= 0
                || arguments.window > (1 << 24))
                Usage("--window needs a number of samples");
        } else if (argument.rfind("--", 0) == 0) {
            Usage("unknown option " + argument);
        } else {
            arguments.files.push_back(argument);
        }
    }
    if (arguments.files.size() != 3)
        Usage("needs SOURCE, WHOLE and TEST");
    return arguments;
}

void PrintMedians(const std::vector<double> &whole, const std::vector<double> &test,
                  const std::vector<double> &difference)
{
    Print("median_snr_whole_db", MedianDb(whole));
    Print("median_snr_test_db", MedianDb(test));
    Print("median_difference_db", MedianDb(test) - MedianDb(whole));
    Print("median_window_difference_db", MedianDb(difference));
}

void PrintSeams(const std::vector<double> &difference, int windowSamples, int sampleRate,
                const std::vector<std::int64_t> &seams)
{
    for (const std::int64_t seam : seams) {
        if (seam / windowSamples >= static_cast<std::int64_t>(difference.size()))
            Usage("seam " + std::to_string(seam) + " lies beyond the windows measured");
    }
    const SeamSummary around = SummarizeSeams(difference, windowSamples, sampleRate, seams);
    Print("seams_measured", std::int64_t{around.seams});
    Print("worst_seam_window_difference_db", around.worstSeamWindowDb);
    Print("mean_seam_window_difference_db", around.meanSeamWindowDb);
    Print("worst_seam_at_sample", around.worstSeamSample);
    Print("worst_after_seam_difference_db", around.worstAfterSeamDb);
    Print("worst_after_seam_at_sample", around.worstAfterSeamSample);
}

// The worst 1 % of the whole encodes (the unshifted one among them) against the test's.
void PrintWorstWindows(const DecodedAudio &source, const std::vector<double> &whole, const std::vector<double> &test,
                       const std::vector<Encode> &shifted, int windowSamples)
{
    const double testWorst = PercentileDb(test, 1.0);
    double wholeWorst = PercentileDb(whole, 1.0);
    Print("worst1pct_test_db", testWorst);
    Print("worst1pct_whole_db", wholeWorst);
    for (std::size_t i = 0; i < shifted.size(); ++i) {
        const double worst = PercentileDb(EncodeSnr(source, shifted[i], windowSamples), 1.0);
        Print("worst1pct_shifted_" + std::to_string(i + 1) + "_db", worst);
        if (std::isnan(wholeWorst) || worst < wholeWorst)
            wholeWorst = worst;
    }
    Print("worst1pct_whole_lowest_db", wholeWorst);
    Print("worst1pct_difference_db", testWorst - wholeWorst);
}

} // namespace

int main(int argc, char **argv)
{
    const Arguments arguments = ParseArguments(argc, argv);
    // FFmpeg's notes (a raw ADTS file's estimated duration) would mix with the measures.
    av_log_set_level(AV_LOG_ERROR);

    const DecodedAudio source = DecodeOrExit(arguments.files[0], 0);
    const int windowSamples = static_cast<int>(arguments.window > 0 ? arguments.window : source.sampleRate / 10);
    if (windowSamples <= 0)
        Usage("the source has no sample rate");
    // The whole encode and the test share the source's windows: they may only drop samples.
    const Encode wholeEncode = ParseEncode(arguments.files[1]);
    const Encode testEncode = ParseEncode(arguments.files[2]);
    if (wholeEncode.offset > 0 || testEncode.offset > 0)
        Usage("WHOLE and TEST must start on the source's sample 0 (FILE@K with K <= 0)");
    const std::vector<double> whole = EncodeSnr(source, wholeEncode, windowSamples);
    const std::vector<double> test = EncodeSnr(source, testEncode, windowSamples);
    const std::vector<double> difference = DifferenceDb(test, whole);
    if (difference.empty()) {
        std::fprintf(stderr, "seam_quality: no whole window to compare\n");
        return 2;
    }

    Print("sample_rate", std::int64_t{source.sampleRate});
    Print("window_samples", std::int64_t{windowSamples});
    Print("windows", static_cast<std::int64_t>(difference.size()));
    PrintMedians(whole, test, difference);
    PrintSeams(difference, windowSamples, source.sampleRate, arguments.seams);
    PrintWorstWindows(source, whole, test, arguments.shifted, windowSamples);
    return 0;
}
