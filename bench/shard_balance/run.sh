#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How evenly --shard spreads the work of a skewed library: 1000 songs of 2 to 4 minutes in
# 100 folders and one folder of 12 one-hour files, all at 192 kbit/s, so that a file's size
# stands for its work. The files are sparse (sizes only matter for the plan); each shard's
# part comes from tallowmere-cli --list. For N = 4, 16 and 64 it prints the slowest shard's
# work against the mean, and for 64 shards run 4 at a time (a Slurm array's %4) the time to
# the last against a quarter of the whole. Takes about half a minute.
#
#   bench/shard_balance/run.sh [tallowmere-cli]
set -euo pipefail
cli=${1:-build/bin/tallowmere-cli}
work=$(mktemp -d "${TMPDIR:-/tmp}/tallowmere-shard-balance.XXXXXX")
trap 'rm -rf "$work"' EXIT

bytes_per_second=24000 # 192 kbit/s
for i in $(seq 0 999); do
    folder="$work/lib/Artist $((i / 10))"
    [ $((i % 10)) -eq 0 ] && mkdir -p "$folder"
    # 2 to 4 minutes, spread evenly
    truncate -s $(((120 + (i * 37) % 121) * bytes_per_second)) "$folder/track $((i % 10)).mp3"
done
mkdir -p "$work/lib/Audiobook"
for i in $(seq 1 12); do
    truncate -s $((3600 * bytes_per_second)) "$work/lib/Audiobook/part $i.mp3"
done

# Bytes of each shard, one line each, in shard order.
shard_bytes() {
    local count=$1 index
    for index in $(seq 1 "$count"); do
        "$cli" --list --shard "$index/$count" --keep-tree -o /unused "$work/lib" | cut -f1 | tr '\n' '\0' |
            xargs -0 -r stat -c %s | awk '{ sum += $1 } END { print sum + 0 }'
    done
}

printf '%-8s %12s %12s %10s\n' shards "mean (min)" "slowest" "slowest/mean"
for count in 4 16 64; do
    shard_bytes "$count" | awk -v count="$count" -v rate="$bytes_per_second" '
        { sum += $1; if ($1 > max) max = $1 }
        END { mean = sum / count; printf "%-8d %12.0f %12.0f %10.2f\n", count, mean / rate / 60, max / rate / 60, max / mean }'
done

# 64 shards, 4 running at a time, each started in order as soon as a slot is free.
shard_bytes 64 | awk -v rate="$bytes_per_second" '
    { for (s = 1; s <= 4; s++) if (s == 1 || slot[s] < slot[best]) best = s
      slot[best] += $1; sum += $1 }
    END { for (s = 1; s <= 4; s++) if (slot[s] > last) last = slot[s]
          printf "64 shards, 4 at a time: the last ends after %.0f min, a quarter of the whole is %.0f min (%.2f)\n",
                 last / rate / 60, sum / 4 / rate / 60, last / (sum / 4) }'
