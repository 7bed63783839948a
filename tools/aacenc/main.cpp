// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"
#include "encode_file.h"
#include "platform/staged_file.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <unistd.h>

namespace {

// 1 and 2 are the statuses UsageText documents, for an encoding failure and for wrong arguments.
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

std::string VersionText()
{
    // libavcodec packs its version as major, minor and micro in successive bytes, so 0x3D0364
    // prints as 61.3.100.
    const unsigned version = avcodec_version();
    return "aacenc " AACENC_VERSION " (FFmpeg AAC encoder, libavcodec " + std::to_string(version >> 16) + "."
        + std::to_string((version >> 8) & 0xFF) + "." + std::to_string(version & 0xFF) + ")\n";
}

// A caller that ends the encoder (past its time limit, or as it closes) finds no unfinished output left.
extern "C" void EndOnSignal(int signal)
{
    // The exit status follows the shell's 128-plus-signal convention, so SIGTERM (15) exits with
    // 143. _exit skips static destructors and atexit handlers.
    platform::RemoveStagedFilesNow();
    ::_exit(128 + signal);
}

} // namespace

int main(int argc, char **argv)
{
    using aacenc::CommandLine;
    const CommandLine line = aacenc::ParseCommandLine(argc, argv);
    switch (line.action) {
    case CommandLine::Action::ShowHelp: std::fputs(aacenc::UsageText().c_str(), stdout); return 0;
    case CommandLine::Action::ShowVersion: std::fputs(VersionText().c_str(), stdout); return 0;
    case CommandLine::Action::Invalid:
        std::fprintf(stderr, "aacenc: %s (try 'aacenc --help')\n", line.error.c_str());
        return ExitUsage;
    case CommandLine::Action::Encode: break;
    }

    // The handlers are installed only once the arguments are valid and encoding is about to start.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, EndOnSignal);
    // Every failure is reported in our own single line below.
    av_log_set_level(AV_LOG_QUIET);
    try {
        const std::filesystem::path input = line.input;
        aacenc::EncodeWavFile(input, aacenc::AacOutputPath(input), line.bitRate);
        return 0;
    } catch (const std::exception &error) {
        // The message reads "aacenc: INPUT: reason", and the function then returns status 1.
        std::fprintf(stderr, "aacenc: %s: %s\n", line.input.c_str(), error.what());
    }
    return ExitFailure;
}
