#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the README's recipes for spreading a library over machines, as written, on a Slurm
# cluster of this one machine and over ssh to this machine:
#  - a Slurm job array over a small library with awkward names: the results equal one
#    ordinary run's byte for byte and the reports hold one line per file;
#  - one task cancelled mid-run, then the array submitted again: the rerun skips whole
#    results and finishes the rest;
#  - the node dying with a task running (slurmd and the task killed), then the array
#    submitted again once the node is back;
#  - GNU parallel over ssh with this machine twice as two hosts.
# It installs what it needs with apt-get, starts munged, slurmctld, slurmd and sshd with
# their state and logs in a temporary folder, and stops them at the end; their logs are
# printed when a check fails. Fails when not run as root: without root it can check nothing
# (CI runs as root; without root, leave it out with ctest -LE cluster).
#
#   cluster_check.sh <folder holding tallowmere-cli> <README.md>
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
    echo "FAIL: the cluster test starts munged, slurmctld, slurmd and sshd and must run as root" \
        "(without root, leave it out: ctest -LE cluster)"
    exit 1
fi
bin_dir=$(cd "$1" && pwd)
readme=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
started=$SECONDS

packages=(slurm-wlm munge openssh-server parallel jq ffmpeg)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update -o DPkg::Lock::Timeout=300 >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -o DPkg::Lock::Timeout=300 --no-install-recommends \
        "${missing[@]}" >/dev/null
fi
install_seconds=$((SECONDS - started))

# munged wants every folder above its socket open to all.
work=$(mktemp -d "${TMPDIR:-/tmp}/tallowmere-cluster.XXXXXX")
chmod 755 "$work"
case "$work" in *[!A-Za-z0-9/._-]*)
    echo "FAIL: the temporary folder $work has characters the recipes would need quoted"
    exit 1
    ;;
esac
mkdir "$work/logs" "$work/munge" "$work/slurm" "$work/ssh"
export SLURM_CONF="$work/slurm/slurm.conf"
export PATH="$bin_dir:$PATH"

daemons=() # pids of the daemons this test started, last started first
made_sshd_folder=false
status=1
cleanup() {
    set +e
    if [ -n "${slurmctld_pid:-}" ]; then
        scancel --quiet --user=root 2>/dev/null
        for _ in $(seq 1 20); do
            [ -z "$(squeue -h 2>/dev/null)" ] && break
            sleep 0.5
        done
    fi
    for pid in "${daemons[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    if [ "$status" -ne 0 ]; then
        for log in "$work"/logs/*; do
            [ -s "$log" ] || continue
            echo "----- $(basename "$log")"
            tail -n 60 "$log"
        done
    fi
    $made_sshd_folder && rmdir /run/sshd
    rm -rf "$work"
    echo "cluster test: $((SECONDS - started)) s (installing $install_seconds s)"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# waits up to $1 seconds for the command after it to succeed
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

# A port nothing listens on, from a range that moves with the process id, so that two runs
# on one machine rarely meet.
free_port() {
    local port
    for port in $(seq $((20000 + ($$ * 7 + $1 * 101) % 30000)) 60000); do
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return
        fi
    done
    fail "no free port"
}

# ---- The cluster: munged, slurmctld and slurmd for this one node.
dd if=/dev/urandom of="$work/munge/key" bs=1024 count=1 status=none
chmod 400 "$work/munge/key"
munged --foreground --key-file="$work/munge/key" --socket="$work/munge/socket" \
    --pid-file="$work/munge/pid" --seed-file="$work/munge/seed" --log-file="$work/logs/munged.log" \
    >>"$work/logs/munged.log" 2>&1 &
daemons=($! "${daemons[@]}")
wait_for 10 test -S "$work/munge/socket" || fail "munged did not start"

node=$(hostname -s)
mkdir "$work/slurm/state" "$work/slurm/spool"
# The node as slurmd finds it: its name, processors and memory.
node_line="$(slurmd -C | head -n 1) NodeAddr=127.0.0.1"
cat >"$SLURM_CONF" <<EOF
ClusterName=tallowmere
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$(free_port 1)
SlurmdPort=$(free_port 2)
SlurmUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/socket
StateSaveLocation=$work/slurm/state
SlurmdSpoolDir=$work/slurm/spool
SlurmctldPidFile=$work/slurm/slurmctld.pid
SlurmdPidFile=$work/slurm/slurmd.pid
SlurmctldLogFile=$work/logs/slurmctld.log
SlurmdLogFile=$work/logs/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
MailProg=/bin/true
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
SlurmdTimeout=5
KillWait=5
# Quick rounds: tasks start as soon as others end, and sbatch --wait, which looks at the
# array less often the longer a finished job is kept, looks every two seconds.
SchedulerParameters=batch_sched_delay=0
MinJobAge=4
# A task on a node that dies ends as failed instead of waiting to run again by itself.
JobRequeue=0
$node_line
PartitionName=main Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
slurmctld -D -f "$SLURM_CONF" >>"$work/logs/slurmctld.out" 2>&1 &
slurmctld_pid=$!
daemons=("$slurmctld_pid" "${daemons[@]}")
start_slurmd() {
    slurmd -D -f "$SLURM_CONF" -N "$node" >>"$work/logs/slurmd.out" 2>&1 &
    slurmd_pid=$!
    daemons=("$slurmd_pid" "${daemons[@]}")
}
start_slurmd
node_is() { [ "$(sinfo -h -n "$node" -o %t 2>/dev/null)" = "$1" ]; }
wait_for 30 node_is idle || fail "the node is not idle: $(sinfo -h -N 2>&1)"
echo "cluster up: $node, $(sinfo -h -n "$node" -o '%c CPUs, %m MB') after $((SECONDS - started)) s"

# ---- The library: several folders, names with spaces, quotes and letters beyond ASCII, and
# one long file that keeps its task busy for some seconds.
library="$work/music"
tone() { # <seconds> <frequency> <path below the library>
    mkdir -p "$(dirname "$library/$3")"
    ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=$2:duration=$1" -ac 2 -ar 44100 \
        -c:a libmp3lame -b:a 128k "$library/$3"
}
long_name="Audiobook/Chapter 01 – the long one.mp3"
# In a subshell of their own, whose wait is for them alone.
(
    tone 200 220 "$long_name" &
    tone 3 330 "Rock & Roll/It's \"Loud\".mp3" &
    tone 2 440 "Rock & Roll/Live/01 opening.mp3"
    tone 2 550 "Rock & Roll/Live/02  two  spaces .mp3" &
    tone 3 660 "Björk – Début/01 Human Behaviour.mp3" &
    tone 2 770 "Björk – Début/02 Crying.MP3"
    tone 1 880 "日本語/曲 \$(echo no).mp3" &
    tone 2 990 "日本語/'single' quote.mp3" &
    tone 2 1100 "Singles/a;b|c.mp3"
    tone 1 1210 "Singles/#hash.mp3" &
    tone 2 1320 "Singles/back\\slash.mp3"
    wait
)
sources=$(find "$library" -type f | LC_ALL=C sort)
source_count=$(printf '%s\n' "$sources" | wc -l)
[ "$source_count" -eq 11 ] || fail "the library holds $source_count files, not 11"

reference="$work/reference"
tallowmere-cli --quiet --format m4a --keep-tree -o "$reference" "$library" || fail "the ordinary run failed"
[ "$(find "$reference" -type f | wc -l)" -eq "$source_count" ] || fail "the ordinary run made $(find "$reference" -type f | wc -l) files"
echo "library: $source_count files; the ordinary run after $((SECONDS - started)) s"

# ---- The README's recipes, with the test's folders in place of /srv/music and /srv/m4a.
# A recipe is the first README command line (backslashed lines joined) that matches the
# pattern $1.
recipe() {
    local line
    line=$(awk '/^### Spreading a library/ { section = 1; next }
                section && /^##/ { exit }
                section && /^```sh/ { block = 1; next }
                block && /^```/ { block = 0; next }
                block && !/^#/ { print }' "$readme" |
        sed -e ':join' -e '/\\$/ { N; s/\\\n *//; b join' -e '}' | grep -m 1 -E "$1") ||
        fail "the README has no recipe that matches '$1'"
    line=${line//\/srv\/music/$library}
    printf '%s\n' "${line//\/srv\/m4a/$2}"
}
slurm_recipe() { recipe "^sbatch " "$1"; }
gather_recipe=$(recipe "^cat " /unused)

# Every result there, byte for byte the ordinary run's, and no file besides them.
check_results() { # <output folder> <what ran>
    [ "$(find "$1" -type f | wc -l)" -eq "$source_count" ] ||
        fail "$2: $(find "$1" -type f | wc -l) files in the output, not $source_count: $(find "$1" -name '.*')"
    diff -r "$reference" "$1" >/dev/null || fail "$2: the results differ from the ordinary run's: $(diff -rq "$reference" "$1")"
}

# Lines of the given status in the JSON reports on standard input, checked as JSON, sources sorted.
sources_with_status() {
    jq -r --arg status "$1" 'select(.status == $status) | .source' | LC_ALL=C sort
}

# Submits the README's array from folder $1 writing to $2; sbatch's output goes to $1/sbatch.out.
submit() { # <reports folder> <output folder>
    mkdir -p "$1"
    (cd "$1" && eval "$(slurm_recipe "$2")" >sbatch.out 2>>"$work/logs/sbatch.err")
}
job_of() { sed -n 's/^Submitted batch job \([0-9]*\)$/\1/p' "$1/sbatch.out"; }

# The array task (from 0) whose shard holds the long file, from the shards' --list.
count=$(slurm_recipe /unused | grep -o -- '--array=0-[0-9]*' | cut -d- -f4)
count=$((count + 1))
for index in $(seq 1 "$count"); do
    if tallowmere-cli --list --format m4a --keep-tree -o /unused --shard "$index/$count" "$library" |
        grep -qF "$library/$long_name"; then
        long_task=$((index - 1))
    fi
done
[ -n "${long_task:-}" ] || fail "no shard of $count holds the long file"
long_result="Audiobook/$(basename "$long_name" .mp3).m4a"
being_written() { compgen -G "$1/Audiobook/.$(basename "$long_result").tallowmere-??????" >/dev/null; }

# 1. The array as written: the shards' results equal the ordinary run's, one report line per file.
step=$SECONDS
submit "$work/reports-1" "$work/m4a-1" || fail "the array failed: $(cat "$work/logs/sbatch.err")"
(cd "$work/reports-1" && eval "$gather_recipe") || fail "gathering the reports failed"
check_results "$work/m4a-1" "the array"
[ "$(wc -l <"$work/reports-1/report.jsonl")" -eq "$source_count" ] ||
    fail "the gathered report has $(wc -l <"$work/reports-1/report.jsonl") lines for $source_count files"
[ "$(sources_with_status converted <"$work/reports-1/report.jsonl")" = "$sources" ] ||
    fail "the gathered report does not name every source once as converted"
echo "ok: a job array of $count tasks converted the library like one run ($((SECONDS - step)) s)"

# 2. One task cancelled mid-run, then the array submitted again.
# After a second submission (reports in $1/again) into the output folder $2: the rerun skipped
# exactly what the first converted, every source is named once as converted over both, and
# the results are whole.
check_resubmission() { # <first reports folder> <output folder> <what ran>
    [ "$(cat "$1"/again/shard-*.jsonl | sources_with_status skipped)" = "$(cat "$1"/shard-*.jsonl | sources_with_status converted)" ] ||
        fail "$3: the rerun did not skip exactly what the first submission had converted"
    [ "$(cat "$1"/shard-*.jsonl "$1"/again/shard-*.jsonl | sources_with_status converted)" = "$sources" ] ||
        fail "$3: over both submissions, the reports do not name every source once as converted"
    check_results "$2" "$3"
}
step=$SECONDS
submit "$work/reports-2" "$work/m4a-2" &
submitted=$!
wait_for 60 being_written "$work/m4a-2" || fail "the long file's task never started writing"
job=$(job_of "$work/reports-2")
scancel "${job}_$long_task"
# sbatch --wait's status says nothing here: Slurm records a task cancelled before its script's
# own status reaches the controller with exit code 0, so the reports below are the record.
wait "$submitted" || true
[ "$(squeue -h -j "$job" -o %T 2>/dev/null)" = "" ] || fail "the cancelled array is still queued"
[ ! -e "$work/m4a-2/$long_result" ] || fail "the cancelled task left a result"
[ "$(cat "$work"/reports-2/shard-*.jsonl | sources_with_status stopped)" = "$library/$long_name" ] ||
    fail "the cancelled task's report does not name the long file as stopped"
leftovers=$(find "$work/m4a-2" -name '.*' -type f)
[ -z "$leftovers" ] || fail "the cancelled task left: $leftovers"
submit "$work/reports-2/again" "$work/m4a-2" || fail "the resubmitted array failed: $(cat "$work/logs/sbatch.err")"
check_resubmission "$work/reports-2" "$work/m4a-2" "the array after a cancelled task"
echo "ok: a task cancelled mid-run left no file and the resubmitted array finished ($((SECONDS - step)) s)"

# 3. GNU parallel over ssh, this machine twice as two hosts, through sshd on a spare port.
step=$SECONDS
ssh_port=$(free_port 3)
ssh-keygen -q -t ed25519 -N '' -f "$work/ssh/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/ssh/user_key"
cp "$work/ssh/user_key.pub" "$work/ssh/authorized_keys"
# StrictModes would refuse keys below the shared temporary folder.
cat >"$work/ssh/sshd_config" <<EOF
Port $ssh_port
ListenAddress 127.0.0.1
HostKey $work/ssh/host_key
AuthorizedKeysFile $work/ssh/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PidFile $work/ssh/sshd.pid
SetEnv PATH=$bin_dir:/usr/bin:/bin
EOF
cat >"$work/ssh/ssh_config" <<EOF
Host *
  Port $ssh_port
  IdentityFile $work/ssh/user_key
  IdentitiesOnly yes
  UserKnownHostsFile $work/ssh/known_hosts
  StrictHostKeyChecking accept-new
  BatchMode yes
EOF
if [ ! -d /run/sshd ]; then
    mkdir -p /run/sshd
    made_sshd_folder=true
fi
/usr/sbin/sshd -D -e -f "$work/ssh/sshd_config" >>"$work/logs/sshd.log" 2>&1 &
daemons=($! "${daemons[@]}")
export PARALLEL_SSH="ssh -F $work/ssh/ssh_config"
wait_for 10 ssh -F "$work/ssh/ssh_config" localhost true 2>>"$work/logs/sshd.log" || fail "sshd does not let the test in"
ssh_line=$(recipe "^parallel .* -S " "$work/m4a-ssh" | sed -E 's/ -S [^ ]+/ -S localhost,localhost/')
mkdir "$work/reports-ssh"
(cd "$work/reports-ssh" && eval "$ssh_line") 2>>"$work/logs/parallel.err" || fail "the ssh recipe failed: $ssh_line"
check_results "$work/m4a-ssh" "parallel over ssh"
[ "$(sources_with_status converted <"$work/reports-ssh/report.jsonl")" = "$sources" ] ||
    fail "the ssh recipe's report does not name every source once as converted"
echo "ok: parallel over ssh to two hosts converted the library like one run ($((SECONDS - step)) s)"

# 4. The node dies with the long task running: slurmd, the task's step daemon and its
# processes killed at once. The controller finds the node gone, the task fails; the node
# comes back and the array submitted again finishes.
step=$SECONDS
submit "$work/reports-3" "$work/m4a-3" &
submitted=$!
wait_for 60 being_written "$work/m4a-3" || fail "the long file's task never started writing"
job=$(job_of "$work/reports-3")
task_job=$(squeue -h -j "${job}_$long_task" -o %A)
task_pids=$(scontrol listpids "$task_job" | awk 'NR > 1 { print $1 }')
[ -n "$task_pids" ] || fail "no processes for task ${job}_$long_task"
# The batch shell's parent, from /proc (no procps on a bare Debian).
step_daemon=$(sed -E 's/.*\) [A-Za-z] ([0-9]+) .*/\1/' "/proc/$(echo "$task_pids" | head -n 1)/stat")
[ "$(cat "/proc/$step_daemon/comm")" = slurmstepd ] || fail "the task's parent $step_daemon is not its slurmstepd"
# shellcheck disable=SC2086
kill -9 "$slurmd_pid" $step_daemon $task_pids
wait "$slurmd_pid" 2>/dev/null || true
# Its pid is free again: the cleanup must not signal whatever takes it next.
running=()
for pid in "${daemons[@]}"; do
    [ "$pid" = "$slurmd_pid" ] || running+=("$pid")
done
daemons=("${running[@]}")
wait_for 60 node_is 'down*' || fail "the controller did not find the node gone: $(sinfo -h -N)"
echo "the node was found down after $((SECONDS - step)) s"
state=$(scontrol show job "$task_job" | grep -o 'JobState=[A-Z_]*')
[ "$state" = JobState=NODE_FAIL ] || fail "the task on the dead node is in $state, not NODE_FAIL"
start_slurmd
# The array's other tasks run once the node is back. sbatch --wait may return as soon as the
# task on the dead node fails, with the others still queued: the queue itself must empty.
wait "$submitted" || true
array_done() { [ "$(squeue -h -j "$job" -o %T 2>/dev/null)" = "" ]; }
wait_for 60 array_done || fail "the array is still queued after its node died: $(squeue -h -j "$job" 2>&1)"
[ ! -e "$work/m4a-3/$long_result" ] || fail "the task on the dead node left a result"
submit "$work/reports-3/again" "$work/m4a-3" || fail "the resubmitted array failed: $(cat "$work/logs/sbatch.err")"
check_resubmission "$work/reports-3" "$work/m4a-3" "the array after the node died"
echo "ok: after the node died and came back, the resubmitted array finished ($((SECONDS - step)) s)"

status=0
