// SPDX-License-Identifier: GPL-3.0-or-later
// Synthesizes one sample piece into a WAV file:
//   tallowmere_sample_sounds <chords|arpeggio|sweep|bells> <output.wav>
#include "pieces.h"
#include "wav_file.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tallowmere_sample_sounds <chords|arpeggio|sweep|bells> <output.wav>\n");
        return 2;
    }
    // An unknown piece name gives no sound and ends with exit code 2, the same code as a wrong
    // argument count.
    const std::optional<Sound> sound = ComposePiece(argv[1]);
    if (!sound) {
        std::fprintf(stderr, "tallowmere_sample_sounds: no piece named %s\n", argv[1]);
        return 2;
    }
    // A write failure returns 1, which keeps it apart from the usage errors.
    if (!WriteWavFile(*sound, argv[2])) {
        std::fprintf(stderr, "tallowmere_sample_sounds: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
