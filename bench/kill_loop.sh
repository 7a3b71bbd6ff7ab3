#!/bin/bash
# The consistency check of the database files under process death: the
# largest one-transaction write the program makes on a large document (every
# line of a held transfer re-priced, its taxes and the header sums, in one
# transaction; bench/kill_writer.cpp) is killed with SIGKILL at a random
# moment, on the program's own engine configuration (embedded, SuperClassic,
# forced writes as the engine keeps them). After each kill every row and
# column of the touched tables is read, the document is checked to be one
# round whole (never half of one), and `gfix -v -full` validates the stock
# database. The first round that fails stops the loop and keeps the files.
#
#   bench/kill_loop.sh [rounds] [lines] [build folder] [work folder]
#     rounds   default 1000
#     lines    the document's lines, default 500 (5000 for the large case)
#     KILL_MAX_MS  the latest moment of a kill after the writer started
#                  (default: about two rounds of the writer)
#
# Prints one line per round and a summary; exits 1 when a round failed.
set -u
rounds=${1:-1000}
lines=${2:-500}
build=${3:-build}
work=${4:-/tmp/dravlin-kill-loop}
writer="$build/bench/kill_writer"
[ -x "$writer" ] || { echo "no $writer: build the target kill_writer"; exit 2; }

rm -rf "$work"
mkdir -p "$work"
"$writer" prepare "$work" "$lines" || { echo "prepare failed"; exit 2; }
export FIREBIRD="$work/firebird" FIREBIRD_LOCK="$work/lock"
# gfix validates only an engine of its own (SuperClassic answers "secondary
# server attachments cannot validate databases"): the same engine files in
# Super mode, run once the writer is gone, with a lock folder of its own
validate() {
    if [ ! -d "$work/validator" ]; then
        cp -a "$work/firebird" "$work/validator"
        rm -f "$work/validator/firebird.conf"
        echo "ServerMode = Super" > "$work/validator/firebird.conf"
        mkdir -p "$work/validator-lock"
    fi
    FIREBIRD="$work/validator" FIREBIRD_LOCK="$work/validator-lock" gfix -v -full -user SYSDBA "$1"
}

# how long one round takes: the kills fall anywhere in the first two
start=$(date +%s%N)
"$writer" write "$work" > "$work/first.out" 2>&1 &
pid=$!
while ! grep -q "^round" "$work/first.out" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { cat "$work/first.out"; echo "the writer ended"; exit 2; }
    sleep 0.05
done
kill -9 "$pid"; wait "$pid" 2>/dev/null
roundMs=$(( ($(date +%s%N) - start) / 1000000 ))
max=${KILL_MAX_MS:-$(( roundMs * 2 + 200 ))}
echo "one round of $lines lines takes about ${roundMs} ms (start included); kills within ${max} ms"

failed=0
done=0
committed=0
for ((r = 1; r <= rounds; r++)); do
    "$writer" write "$work" > "$work/write.out" 2>&1 &
    pid=$!
    sleep "$(awk -v m="$max" -v s="$RANDOM" 'BEGIN { srand(s); printf "%.3f", rand() * m / 1000 }')"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    committed=$(( committed + $(grep -c "^round" "$work/write.out") ))
    if ! "$writer" read "$work" > "$work/read.out" 2>&1; then
        echo "round $r: the read failed:"; cat "$work/read.out"
        failed=1
        break
    fi
    validate "$work/POSSTK.FDB" > "$work/gfix.out" 2>&1
    status=$?
    if [ "$status" -ne 0 ] || grep -qiE "errors[[:space:]]*:[[:space:]]*[1-9]|corrupt|bugcheck|consistency" \
        "$work/gfix.out"; then
        echo "round $r: gfix -v -full (exit $status):"; cat "$work/gfix.out"
        failed=1
        break
    fi
    # a validation leaves warnings for records the killed transaction left
    # (the engine cleans them): they are counted, not failures
    warnings=$(grep -iE "warnings[[:space:]]*:" "$work/gfix.out" | awk -F: '{ n += $2 } END { print n + 0 }')
    done=$r
    echo "round $r: $(tail -n 1 "$work/read.out"); gfix warnings $warnings"
done
echo "summary: $done of $rounds rounds whole (document of $lines lines, $committed writer rounds committed"\
" before the kills)"
[ "$failed" -eq 0 ] || echo "files kept under $work"
exit $failed
