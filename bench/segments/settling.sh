#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How FFmpeg's native AAC encoder settles after a fresh start, and what that costs an encode made
# in segments, measured with ffmpeg and ffprobe alone. It prints two Markdown tables.
#
# Settling: each material is encoded whole (`ffmpeg -c:a aac -b:a <64k per channel>` to .m4a) and
# again by encoders started fresh at frame F (sample F * 1024 of the source) for several F. The
# table gives the mean SNR difference, fresh minus whole, of the 100 ms windows whose start lies
# so many frames after the fresh start (SNR of each window against the source).
#
# Segments: the source is cut into segments of S frames; segment k is encoded by its own ffmpeg
# fed from frame k*S - O (O frames of overlap) to one frame past the segment's end (the frame the
# encoder looks ahead by), its packets for the overlap dropped and those for its S frames kept:
# the blocks numbered k*S to (k+1)*S - 1 of the stream, block n ending with frame n. The kept raw
# ADTS frames are joined into one stream and decoded like the whole encode. The frame before a
# segment is the overlap-add of the two encoders' blocks, so a seam is put at sample
# (k*S - 1) * 1024. The table gives the difference (segmented minus whole, per window) of the
# windows holding a seam and of the windows starting in the second after a seam; the same worst
# for the middle of each segment after the first, where nothing happens (how much two encodes of
# the same audio differ by chance, once settled); the worst window anywhere in the segments after
# the first that is not near a seam (the first segment is the whole encode's own packets); and
# the difference of the median SNRs. A last table takes the worst over materials.
#
#   bench/segments/settling.sh
#
# Settings, from the environment:
#   LENGTH=600                seconds of each material
#   MATERIALS="music speech piano"
#   STARTS="1920 4000 ..."    fresh starts, in frames; those that do not fit the length are left out
#   SEGMENT_FRAMES="2048 4096 8192"   OVERLAP_FRAMES="128 256 512 768"
#   LAYOUTS="44100:2 48000:2 44100:1"  rate:channels of each material; speech adds 8000:1
#   KEEP=FOLDER               keep the sources and encodes there instead of in a temporary folder
# Everything runs one process at a time under nice, so a shared machine keeps its other work.
set -euo pipefail

length=${LENGTH:-600}
materials=${MATERIALS:-music speech piano}
starts=${STARTS:-1920 2600 4000 6100 9000 12500 17000 21000}
segment_frames=${SEGMENT_FRAMES:-2048 4096 8192}
overlap_frames=${OVERLAP_FRAMES:-128 256 512 768}
layouts=${LAYOUTS:-44100:2 48000:2 44100:1}
settle_frames=2048 # the last bucket ends here
buckets=(0 64 128 192 256 384 512 1024 2048)

for program in ffmpeg ffprobe awk; do
  command -v "$program" >/dev/null || { echo "$program is not installed" >&2; exit 2; }
done
if [ -n "${KEEP:-}" ]; then
  work=$KEEP
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
renice -n 10 $$ >/dev/null 2>&1 || true
began=$(date +%s)

# shellcheck source=materials.sh
source "$(dirname "$0")/materials.sh"

# --- Measuring -------------------------------------------------------------------------------------

# Writes the RMS level (dB full scale, all channels together) of each window of the source from
# sample START, COUNT samples, to PREFIX.ref, and of the source minus each test decode to
# PREFIX.1, PREFIX.2 and on. A test is f32:FILE (raw float samples lined up on sample 0 of the
# source) or FILE:DROP (decoded as its container says, less DROP leading samples, lined up on
# sample START).
levels() { # prefix start count test...
  local prefix=$1 start=$2 count=$3
  shift 3
  local layout=stereo subtract='pan=stereo|c0=c0-c2|c1=c1-c3'
  if [ "$channels" = 1 ]; then layout=mono subtract='pan=mono|c0=c0-c1'; fi
  local format="aformat=sample_fmts=fltp:channel_layouts=$layout"
  local measure="asetnsamples=n=$window:p=0,astats=metadata=1:reset=1:measure_perchannel=none:measure_overall=RMS_level"
  local inputs=(-f s16le -ar "$rate" -ac "$channels" -skip_initial_bytes $((start * channels * 2)) -i "$source")
  local graph="[0:a]atrim=end_sample=$count,$format,asplit=$(($# + 1))[r0]" outputs=() i=0 test
  for ((i = 1; i <= $#; i++)); do graph+="[r$i]"; done
  graph+=";[r0]$measure,ametadata=print:key=lavfi.astats.Overall.RMS_level:file=$prefix.ref.txt[o0]"
  outputs+=(-map '[o0]' -f null -)
  i=0
  for test in "$@"; do
    i=$((i + 1))
    if [ "${test%%:*}" = f32 ]; then
      inputs+=(-f f32le -ar "$rate" -ac "$channels" -skip_initial_bytes $((start * channels * 4)) -i "${test#f32:}")
      graph+=";[$i:a]atrim=end_sample=$count,${format}[t$i]"
    else
      local drop=${test##*:}
      inputs+=(-i "${test%:*}")
      graph+=";[$i:a]atrim=start_sample=$drop:end_sample=$((drop + count)),asetpts=PTS-STARTPTS,${format}[t$i]"
    fi
    graph+=";[r$i][t$i]amerge=inputs=2,$subtract,$measure,ametadata=print:key=lavfi.astats.Overall.RMS_level:file=$prefix.$i.txt[o$i]"
    outputs+=(-map "[o$i]" -f null -)
  done
  run_ffmpeg "${inputs[@]}" -filter_complex "$graph" "${outputs[@]}"
  local name
  for name in "$prefix".*.txt; do
    sed -n 's/.*RMS_level=//p' "$name" >"${name%.txt}"
    rm "$name"
  done
}

# The median SNR (dB) of the windows where the source is not silent, from the levels of the
# source and of the difference.
median_snr() { # source_levels difference_levels
  paste "$1" "$2" | awk '$1 != "-inf" && $1 >= -100 { print ($2 == "-inf") ? 120 : (($1 - $2 > 120) ? 120 : $1 - $2) }' |
    sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

encode() { # output ffmpeg_input_arguments...
  local output=$1
  shift
  run_ffmpeg "$@" -c:a aac -b:a "$bit_rate" "$output"
}

# --- Settling --------------------------------------------------------------------------------------

settling_rows=()
measure_settling() {
  local total_frames=$1 used=0 start
  : >"$work/settle.txt"
  for start in $starts; do
    ((start + settle_frames + 16 <= total_frames)) || continue
    used=$((used + 1))
    # Encoded from exactly sample start * 1024, a little past the last window measured.
    encode "$work/fresh.m4a" -f s16le -ar "$rate" -ac "$channels" -skip_initial_bytes $((start * 1024 * channels * 2)) \
      -i "$source" -af "atrim=end_sample=$(((settle_frames + 16) * 1024))"
    levels "$work/settle" $((start * 1024)) $((settle_frames * 1024 / window * window)) \
      "f32:$work/whole.f32" "$work/fresh.m4a:0"
    # frame since the fresh start, fresh minus whole
    paste "$work/settle.ref" "$work/settle.1" "$work/settle.2" | awk -v window="$window" '
      function snr(ref, noise) { if (noise == "-inf") return 120; return (ref - noise > 120) ? 120 : ref - noise }
      $1 != "-inf" && $1 >= -100 { print int((NR - 1) * window / 1024), snr($1, $3) - snr($1, $2) }' >>"$work/settle.txt"
  done
  ((used > 0)) || { echo "no fresh start fits $length s at $rate Hz: set STARTS or LENGTH" >&2; exit 2; }
  local row
  row=$(awk -v edges="${buckets[*]}" '
    BEGIN { n = split(edges, edge, " ") }
    { for (b = 1; b < n; b++) if ($1 >= edge[b] && $1 < edge[b + 1]) { sum[b] += $2; count[b]++ } }
    END { for (b = 1; b < n; b++) printf " %s |", count[b] ? sprintf("%+.2f", sum[b] / count[b]) : "n/a" }' "$work/settle.txt")
  settling_rows+=("| $material | $rate | $channels | $used |$row")
}

# --- Segments --------------------------------------------------------------------------------------

segment_rows=()
: >"$work/segments.txt"
measure_segments() {
  local total_frames=$1 size overlap
  for size in $segment_frames; do
    local count=$(((total_frames + size - 1) / size))
    ((count > 1)) || { segment_rows+=("| $material | $rate | $channels | $size | - | 1 | - | no seam at this length |||||||"); continue; }
    for overlap in $overlap_frames; do
      local joined=$work/joined.aac k seams="" controls=""
      : >"$joined"
      for ((k = 0; k < count; k++)); do
        local first=$((k * size - overlap))
        ((first >= 0)) || first=0
        local keep_from=$((k * size - first)) last=$((k + 1 == count)) input=()
        input=(-f s16le -ar "$rate" -ac "$channels" -skip_initial_bytes $((first * 1024 * channels * 2)) -i "$source")
        if ((last)); then
          encode "$work/segment.aac" "${input[@]}"
        else
          # One frame past the segment: the encoder looks ahead by one before it writes the last block.
          encode "$work/segment.aac" "${input[@]}" -af "atrim=end_sample=$(((k * size + size + 1 - first) * 1024))"
          seams+="${seams:+,}$((((k + 1) * size - 1) * 1024))"
        fi
        # The same measure halfway through each later segment, where nothing happens, for comparison.
        local middle=$(((k * size + size / 2 - 1) * 1024))
        ((k == 0 || middle + rate + window > compared)) || controls+="${controls:+,}$middle"
        mapfile -t positions < <(ffprobe -v error -select_streams a:0 -show_entries packet=pos -of csv=p=0 "$work/segment.aac")
        local from=${positions[$keep_from]} to
        to=$(stat -c %s "$work/segment.aac")
        ((last)) || to=${positions[$((keep_from + size))]}
        dd if="$work/segment.aac" iflag=skip_bytes,count_bytes skip="$from" count=$((to - from)) status=none >>"$joined"
      done
      local packets
      packets=$(packet_count "$joined")
      [ "$packets" = "$whole_packets" ] || { echo "$material $rate Hz: joined $packets packets, whole $whole_packets" >&2; exit 1; }
      levels "$work/joined" 0 "$compared" "$joined:1024"
      local row
      row=$(paste "$work/whole.ref" "$work/whole.1" "$work/joined.1" | awk -v window="$window" -v rate="$rate" \
        -v seams="$seams" -v controls="$controls" -v first_seam=$(((size - 1) * 1024)) '
        function snr(ref, noise) { if (noise == "-inf") return 120; return (ref - noise > 120) ? 120 : ref - noise }
        {
          i = NR - 1
          if ($1 == "-inf" || $1 < -100) next
          whole = snr($1, $2); test = snr($1, $3)
          difference[i] = test - whole
          # Before the first seam the stream is the whole encode own packets.
          if ((i + 1) * window <= first_seam && (difference[i] > 0.001 || difference[i] < -0.001)) misaligned++
        }
        END {
          if (misaligned) { print "misaligned"; exit }
          n = split(seams, seam, ",")
          seam_worst = 1e9; after_worst = 1e9; later_worst = 1e9
          for (s = 1; s <= n; s++) {
            held = int(seam[s] / window)
            if (held in difference) { seam_sum += difference[held]; seam_count++; if (difference[held] < seam_worst) seam_worst = difference[held] }
            near[held] = 1
            for (i = held + 1; i * window < seam[s] + rate; i++) {
              near[i] = 1
              if (i in difference) { after_sum += difference[i]; after_count++; if (difference[i] < after_worst) after_worst = difference[i] }
            }
          }
          for (i in difference) if (i * window >= first_seam && !(i in near) && difference[i] < later_worst) later_worst = difference[i]
          n = split(controls, control, ",")
          control_worst = 1e9
          for (c = 1; c <= n; c++)
            for (i = int(control[c] / window); i * window < control[c] + rate; i++)
              if ((i in difference) && difference[i] < control_worst) control_worst = difference[i]
          if (!seam_count || !after_count) { print "unmeasured"; exit }
          printf "%.2f %.2f %.2f %.2f %s %s", seam_sum / seam_count, seam_worst, after_sum / after_count, after_worst,
            (control_worst < 1e9) ? sprintf("%.2f", control_worst) : "nan", (later_worst < 1e9) ? sprintf("%.2f", later_worst) : "nan"
        }')
      [ "$row" != misaligned ] || { echo "$material $rate Hz S=$size O=$overlap: the joined stream is not lined up" >&2; exit 1; }
      [ "$row" != unmeasured ] || { echo "$material $rate Hz S=$size O=$overlap: no seam window measured" >&2; exit 1; }
      row+=" $(awk -v whole="$median" '{ printf "%.3f", $1 - whole }' <<<"$(median_snr "$work/whole.ref" "$work/joined.1")")"
      local work_percent
      work_percent=$(awk -v o="$overlap" -v n="$count" -v t="$total_frames" 'BEGIN { printf "%.1f", 100 * o * (n - 1) / t }')
      echo "$material $rate $channels $size $overlap $count $work_percent $row" >>"$work/segments.txt"
      local line
      # shellcheck disable=SC2086 # the measures are split into printf's arguments on purpose
      line=$(printf '| %s | %s | %s | %s | %s | %s | %s | %+.2f | %+.2f | %+.2f | %+.2f | %+.2f | %+.2f | %+.3f |' \
        "$material" "$rate" "$channels" "$size" "$overlap" "$count" "$work_percent" $row)
      segment_rows+=("${line//+nan/n\/a}")
    done
  done
}

# --- Run -------------------------------------------------------------------------------------------

for material in $materials; do
  material_layouts=$layouts
  [ "$material" != speech ] || material_layouts+=" 8000:1"
  for layout in $material_layouts; do
    rate=${layout%:*}
    channels=${layout#*:}
    window=$((rate / 10))
    # 64 kbit/s a channel, or the most the encoder takes at a low rate (6144 bits a channel a frame).
    bit_rate=$((64000 * channels))
    ((bit_rate <= 6 * rate * channels)) || bit_rate=$((6 * rate * channels))
    source=$work/$material-$rate-$channels-${length}s.raw
    make_source "$material" "$rate" "$channels" "$source"
    samples=$(($(stat -c %s "$source") / channels / 2))
    total_frames=$(((samples + 1023) / 1024))
    compared=$((samples / window * window))

    encode "$work/whole.m4a" -f s16le -ar "$rate" -ac "$channels" -i "$source"
    run_ffmpeg -i "$work/whole.m4a" -f f32le "$work/whole.f32"
    whole_packets=$(packet_count "$work/whole.m4a")
    levels "$work/whole" 0 "$compared" "f32:$work/whole.f32"
    median=$(median_snr "$work/whole.ref" "$work/whole.1")
    # A decode off by even one frame would be far below this on every material.
    awk -v m="$median" 'BEGIN { exit !(m > 6) }' ||
      { echo "$material $rate Hz $channels ch: whole encode median SNR $median dB: not lined up with the source" >&2; exit 1; }
    echo "measured $material $rate Hz $channels ch: whole median SNR $median dB, $total_frames frames" >&2

    measure_settling "$total_frames"
    measure_segments "$total_frames"
  done
  [ -n "${KEEP:-}" ] || rm -f "$work/$material"-*.raw
done

header="| material | rate | ch | starts |"
rule="|---|---|---|---|"
for ((b = 0; b + 1 < ${#buckets[@]}; b++)); do
  header+=" $((buckets[b]))-$((buckets[b + 1] - 1)) |"
  rule+="---|"
done
echo "## Settling: mean SNR difference, fresh minus whole (dB), by frames since the fresh start"
echo
echo "$header"
echo "$rule"
printf '%s\n' "${settling_rows[@]}"
echo
echo "## Segments: difference segmented minus whole (dB) per 100 ms window"
echo
echo "| material | rate | ch | S | O | segments | overlap work % | seam mean | seam worst | 1 s after mean | 1 s after worst | mid-segment worst | later worst | median SNR diff |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
printf '%s\n' "${segment_rows[@]}"
echo
echo "## Segments, all materials: the worst of each column over every material, rate and channels"
echo
echo "| S | O | overlap work % (most) | seam worst | 1 s after worst | mid-segment worst | later worst | median SNR diff (lowest) | median SNR diff (highest) |"
echo "|---|---|---|---|---|---|---|---|---|"
awk 'function lowest(table, key, value) { if (value != "nan" && (!(key in table) || value + 0 < table[key])) table[key] = value + 0 }
     function show(table, key, format) { return (key in table) ? sprintf(format, table[key]) : "n/a" }
     { key = $4 " " $5
       if (!(key in work)) order[++keys] = key
       if (!(key in work) || $7 > work[key]) work[key] = $7
       lowest(seam, key, $9); lowest(after, key, $11); lowest(control, key, $12); lowest(later, key, $13); lowest(low, key, $14)
       if (!(key in high) || $14 > high[key]) high[key] = $14 }
     END { for (k = 1; k <= keys; k++) { key = order[k]; split(key, so, " ")
             printf "| %s | %s | %.1f | %s | %s | %s | %s | %s | %s |\n", so[1], so[2], work[key], show(seam, key, "%+.2f"),
               show(after, key, "%+.2f"), show(control, key, "%+.2f"), show(later, key, "%+.2f"), show(low, key, "%+.3f"),
               show(high, key, "%+.3f") } }' "$work/segments.txt"
echo
echo "Measured $length s of each material in $(($(date +%s) - began)) s."
