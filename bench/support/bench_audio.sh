# SPDX-License-Identifier: GPL-3.0-or-later
# Shell functions shared by the benchmarks' run.sh scripts (sourced, not run).

# Makes a stereo 44.1 kHz MP3 at 128 kbit/s: tones over quiet noise, so the encoders have real
# work in every band. Options after the file name go to lame (its tag options, say).
make_mp3() { # seconds frequency mp3 [lame options]
  ffmpeg -nostdin -v error \
    -f lavfi -i "sine=frequency=$2:sample_rate=44100:duration=$1" \
    -f lavfi -i "sine=frequency=$(($2 * 3 / 2)):sample_rate=44100:duration=$1" \
    -f lavfi -i "anoisesrc=color=pink:sample_rate=44100:duration=$1:amplitude=0.05:seed=$2" \
    -filter_complex "[0][2]amix=inputs=2:normalize=0[l];[1][2]amix=inputs=2:normalize=0[r];[l][r]join=inputs=2:channel_layout=stereo" \
    -c:a pcm_s16le -f wav - | lame --quiet "${@:4}" - "$3"
}

# Runs a command and prints its wall time and its CPU time (user + system), in seconds.
timed() {
  local TIMEFORMAT='%3R %3U %3S' line
  line=$( { time "$@" >/dev/null 2>&1; } 2>&1 ) || { echo "failed: $*" >&2; return 1; }
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<<"$line"
}

# The tallowmere-cli of BUILD_FOLDER, or, without one, of the most recently built build folder of
# the tree that has it; ends the script when there is none.
cli_of_build() { # root build_folder
  local build=$2
  if [ -z "$build" ]; then
    build=$(ls -td "$1"/build*/ 2>/dev/null | while read -r dir; do
      [ -x "$dir/bin/tallowmere-cli" ] && { echo "$dir"; break; }
    done || true)
  fi
  local cli=${build%/}/bin/tallowmere-cli
  [ -x "$cli" ] || { echo "$cli not found: build tallowmere-cli or pass the build folder" >&2; exit 2; }
  echo "$cli"
}
