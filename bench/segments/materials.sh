#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The synthesized materials of the segment benchmarks (sourced, not run): music-like, speech-like
# and piano-like sound as raw 16-bit samples, LENGTH seconds long, made in the folder $work.

run_ffmpeg() { ffmpeg -nostdin -hide_banner -v error -y "$@"; }
packet_count() { ffprobe -v error -select_streams a:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$1"; }

# --- Materials -------------------------------------------------------------------------------------

# Music-like: pink noise on each side, a 523 Hz tone, and a 4 ms click every 0.7 s.
music_graph() { # rate
  cat <<G
anoisesrc=color=pink:sample_rate=$1:duration=$length:amplitude=0.15:seed=11[nl];
anoisesrc=color=pink:sample_rate=$1:duration=$length:amplitude=0.15:seed=12[nr];
sine=frequency=523:sample_rate=$1:duration=$length,volume=0.2,asplit[tl][tr];
aevalsrc=exprs='0.6*(2*random(0)-1)*lt(mod(t,0.7),0.004)':s=$1:d=$length,asplit[cl][cr];
[nl][tl][cl]amix=inputs=3:normalize=0[l];
[nr][tr][cr]amix=inputs=3:normalize=0[r];
[l][r]join=inputs=2:channel_layout=stereo[out]
G
}

# Speech-like: a voice of about 4.5 syllables a second in phrases of 2.4 s with 0.7 s pauses. The
# voiced sound is a buzz at 87 to 153 Hz whose harmonics are weighted differently in each
# syllable and lifted around two formants; every third syllable starts with a hiss. A quiet
# noise floor of its own on each side keeps the pauses from digital silence.
speech_graph() { # rate
  local voiced="" k
  for k in $(seq 1 24); do
    voiced+="+sin($k*ld(2))*(1+0.9*sin($k*0.8+ld(1)*2.3))/$k"
  done
  local syllable="st(0,mod(t,0.22));st(1,floor(t/0.22));"
  local phrase="lt(mod(t,3.1),2.4)*(0.55+0.45*sin(ld(1)*1.7))"
  cat <<G
aevalsrc=exprs='${syllable}st(2,2*PI*(120*t-5.684*cos(4.398*t)-0.4107*cos(19.48*t)));$phrase*pow(sin(PI*ld(0)/0.22),2)*(0$voiced)':s=$1:d=$length,equalizer=f=700:t=o:w=1:g=8,equalizer=f=1800:t=o:w=1:g=5,volume=0.1[v];
aevalsrc=exprs='${syllable}$phrase*lt(ld(0),0.07)*eq(mod(ld(1),3),0)*pow(sin(PI*ld(0)/0.07),2)*(2*random(0)-1)':s=$1:d=$length,highpass=f=2500:poles=2,highpass=f=2500:poles=2,volume=0.3[f];
[v][f]amix=inputs=2:normalize=0,asplit[vl][vr];
anoisesrc=color=pink:sample_rate=$1:duration=$length:amplitude=0.002:seed=21[nl];
anoisesrc=color=pink:sample_rate=$1:duration=$length:amplitude=0.002:seed=22[nr];
[vl][nl]amix=inputs=2:normalize=0[l];
[vr]volume=0.85[vr2];[vr2][nr]amix=inputs=2:normalize=0[r];
[l][r]join=inputs=2:channel_layout=stereo[out]
G
}

# Piano-like: a note every 0.3 s, alternately from two voices so each decays under the next; a
# note is eight slightly stretched harmonics with a 1 ms attack, the higher ones dying faster,
# on a pitch that wanders over three octaves from 110 Hz.
piano_voice() { # offset_seconds first_note
  local harmonics="" k
  for k in 1 2 3 4 5 6 7 8; do
    harmonics+="+sin(2*PI*$k*ld(2)*(1+0.0004*$k*$k)*ld(0))*exp(-$((3 + k * 3 / 2)).5*ld(0))/$k"
  done
  echo "st(0,mod(t+$1,0.6));st(1,2*floor((t+$1)/0.6)+$2);st(2,110*pow(2,mod(ld(1)*5+floor(ld(1)/7)*3,36)/12));(1-exp(-ld(0)/0.0008))*min(1,(0.6-ld(0))/0.01)*(0$harmonics)"
}
piano_graph() { # rate
  cat <<G
aevalsrc=exprs='$(piano_voice 0 0)':s=$1:d=${length}[a];
aevalsrc=exprs='$(piano_voice 0.3 1)':s=$1:d=${length}[b];
[a][b]amerge=inputs=2,pan=stereo|c0=0.3*c0+0.15*c1|c1=0.15*c0+0.3*c1[out]
G
}

# The material as raw 16-bit samples; a mono one is the mid of the stereo one at its rate.
make_source() { # material rate channels raw
  local stereo=$work/$1-$2-2-${length}s.raw
  if [ ! -s "$stereo" ]; then
    "${1}_graph" "$2" >"$work/graph.txt"
    run_ffmpeg -filter_complex_script "$work/graph.txt" -map '[out]' -f s16le "$stereo.tmp"
    mv "$stereo.tmp" "$stereo"
  fi
  if [ "$3" = 1 ] && [ ! -s "$4" ]; then
    run_ffmpeg -f s16le -ar "$2" -ac 2 -i "$stereo" -af 'pan=mono|c0=0.5*c0+0.5*c1' -f s16le "$4"
  fi
}

