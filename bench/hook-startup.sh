#!/usr/bin/env bash
# Times the real corvane-hook from start to exit, as an agent pays for it on every tool call,
# beside a minimal C program that does the least any hook must (read its input, connect, write
# one line, and read the answer when one is awaited), in the same run, many rounds interleaved.
# Three calls: a PostToolUse with no companion, a PostToolUse with a listening companion, and a
# PreToolUse that a companion allows. Then once more with extra sleeping processes on the machine.
# Prints the tool's size (as built and stripped), the medians and the ratio of the hook's median
# to the yardstick's.
#
#   bench/hook-startup.sh [corvane-hook]
#
# The hook defaults to build/release/corvane-hook. Environment: ROUNDS (default 300), PS_ROUNDS
# (default 20, for a bare ps shown beside), EXTRA_PROCESSES (default 2000), CC (default cc). Needs
# bash, a C compiler, strip and /bin/ps.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
hook=${1:-$here/../build/release/corvane-hook}
rounds=${ROUNDS:-300}
psRounds=${PS_ROUNDS:-20}
extra=${EXTRA_PROCESSES:-2000}
cc=${CC:-cc}
[[ -x $hook ]] || { echo "no corvane-hook at $hook (build the release configuration first)" >&2; exit 1; }
hook=$(cd "$(dirname "$hook")" && pwd)/$(basename "$hook")

work=$(mktemp -d /tmp/corvane-hook-startup.XXXXXX)
companion=
sleepers=()
finish() {
    set +e
    for pid in "${sleepers[@]}"; do kill "$pid" 2>/dev/null; done
    [[ -n $companion ]] && kill "$companion" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

for program in anchor companion rounds; do
    "$cc" -O2 -o "$work/$program" "$here/hook-startup/$program.c"
done

# Two data folders: one where a companion listens, one where none ever did.
mkdir -m 700 -p "$work/home" "$work/live/Corvane" "$work/dead/Corvane"
live=$work/live/Corvane/bridge.sock
dead=$work/dead/Corvane/bridge.sock
cat >"$work/post.json" <<'JSON'
{"session_id":"9b2e4f61-3c7a-4d18-8e25-6a0f1c9d7b34","transcript_path":"/home/dev/.claude/projects/-home-dev-shop/9b2e4f61.jsonl","cwd":"/home/dev/shop","permission_mode":"default","hook_event_name":"PostToolUse","tool_name":"Bash","tool_input":{"command":"npm test","description":"Run the tests"},"tool_response":{"stdout":"Tests: 42 passed, 42 total","stderr":"","interrupted":false}}
JSON
cat >"$work/pre.json" <<'JSON'
{"session_id":"9b2e4f61-3c7a-4d18-8e25-6a0f1c9d7b34","transcript_path":"/home/dev/.claude/projects/-home-dev-shop/9b2e4f61.jsonl","cwd":"/home/dev/shop","permission_mode":"default","hook_event_name":"PreToolUse","tool_name":"Bash","tool_input":{"command":"npm test","description":"Run the tests"}}
JSON

"$work/companion" "$live" </dev/null >"$work/companion.out" 2>&1 &
companion=$!
until grep -q ready "$work/companion.out" 2>/dev/null; do
    kill -0 "$companion" 2>/dev/null || { echo "the companion did not start" >&2; exit 1; }
    sleep 0.05
done

tab=$'\t'
{
    echo "none.anchor${tab}$work/post.json${tab}$work/anchor${tab}$dead"
    echo "none.hook${tab}$work/post.json${tab}XDG_DATA_HOME=$work/dead${tab}$hook${tab}--source${tab}claude-code${tab}--event${tab}PostToolUse"
    echo "listen.anchor${tab}$work/post.json${tab}$work/anchor${tab}$live"
    echo "listen.hook${tab}$work/post.json${tab}XDG_DATA_HOME=$work/live${tab}$hook${tab}--source${tab}claude-code${tab}--event${tab}PostToolUse"
    echo "allow.anchor${tab}$work/pre.json${tab}$work/anchor${tab}$live${tab}--await"
    echo "allow.hook${tab}$work/pre.json${tab}XDG_DATA_HOME=$work/live${tab}$hook${tab}--source${tab}claude-code${tab}--event${tab}PreToolUse"
} >"$work/plan"
# What the hook read before: the whole process table, timed apart (it is slow, and would disturb
# whatever ran after it).
echo "ps${tab}-${tab}/bin/ps${tab}-axo${tab}pid=,ppid=,tty=,command=" >"$work/plan.ps"

# Runs the plan in a plain environment; prints "label median p10 p90 failures faults" lines.
measure() {
    local plain=(env -i HOME="$work/home" PATH=/usr/bin:/bin LANG=C.UTF-8 PWD=/home/dev/shop TERM_PROGRAM=bench)
    "${plain[@]}" "$work/rounds" "$rounds" "$work/plan"
    "${plain[@]}" "$work/rounds" "$psRounds" "$work/plan.ps"
}

report() {
    local results=$1 title=$2
    echo "$title"
    awk -F'\t' '
        { median[$1] = $2; low[$1] = $3; high[$1] = $4; failed += $5; faults[$1] = $6 }
        END {
            split("none listen allow", calls, " ")
            names["none"] = "PostToolUse, no companion"
            names["listen"] = "PostToolUse, listening companion"
            names["allow"] = "PreToolUse, allowed"
            printf "  %-34s %20s %20s %7s %15s\n", "", "hook ms (p10-p90)", "anchor ms (p10-p90)", "ratio",
                "page faults"
            for (i = 1; i <= 3; ++i) {
                c = calls[i]
                printf "  %-34s %6.2f (%5.2f-%5.2f) %6.2f (%5.2f-%5.2f) %6.2fx %7d / %-5d\n", names[c],
                    median[c ".hook"], low[c ".hook"], high[c ".hook"],
                    median[c ".anchor"], low[c ".anchor"], high[c ".anchor"], median[c ".hook"] / median[c ".anchor"],
                    faults[c ".hook"], faults[c ".anchor"]
            }
            printf "  %-34s %6.2f (%5.2f-%5.2f)\n", "ps -axo pid=,ppid=,tty=,command=", median["ps"], low["ps"], high["ps"]
            if (failed > 0) printf "  %d runs did not end with status 0\n", failed
        }' "$results"
}

# How busy the machine is: its processes and its load.
machine() {
    local processes=(/proc/[0-9]*)
    echo "${#processes[@]} processes, load average $(cut -d' ' -f1-3 /proc/loadavg)"
}

strip -o "$work/stripped" "$hook"
echo "corvane-hook: $hook"
echo "size: $(stat -c %s "$hook") bytes, stripped $(stat -c %s "$work/stripped") bytes"
echo "$rounds rounds, $(nproc) processors, $(machine)"
echo
measure >"$work/quiet"
report "$work/quiet" "Start to exit, medians:"

for ((i = 0; i < extra; ++i)); do
    sleep 3600 </dev/null >/dev/null 2>&1 &
    sleepers+=($!)
done
echo
measure >"$work/crowded"
report "$work/crowded" "With $extra extra sleeping processes ($(machine)):"

echo
echo "What the extra processes add to the median:"
join -t "$tab" <(sort "$work/quiet") <(sort "$work/crowded") |
    awk -F'\t' '{ printf "  %-14s %+7.3f ms\n", $1, $7 - $2 }'
