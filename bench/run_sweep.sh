#!/bin/bash
# Every run that commits, on a database server of its own, cut over and over:
# the server killed at each of the run's first page writes, and the network
# stalled at messages spread over the run (its port closed; nothing passing
# with the port answering, back after the bound; its connections stalled
# while new ones pass), another user writing the run's proof rows between
# the cut and the look. Prints each cut and the summary: outcomes true,
# untrue and not known, and for the stalls the time from the stall to the
# run's end and to the program's "Connection Lost !" against the network
# bound plus 5 s.
#
#   bench/run_sweep.sh [rounds] [build folder]
#     SWEEP_KILL_POINTS   page writes killed at, 1..N (default 6)
#     SWEEP_STALL_POINTS  stall points spread over a run's messages (default 6)
#     SWEEP_NETWORK_WAIT  the network bound, seconds (default 3)
#     SWEEP_ONLY          only the runs whose names hold this text
#
# Exits as the test does: 1 when any outcome was untrue, a stalled run
# overran, or a run was never cut.
set -u
rounds=${1:-3}
build=${2:-build}
binary="$build/tests/test_runs"
[ -x "$binary" ] || { echo "no $binary: build the target test_runs"; exit 2; }
export SWEEP_ROUNDS=$rounds
export SWEEP_KILL_POINTS=${SWEEP_KILL_POINTS:-6}
export SWEEP_STALL_POINTS=${SWEEP_STALL_POINTS:-6}
export SWEEP_NETWORK_WAIT=${SWEEP_NETWORK_WAIT:-3}
export SWEEP_VERBOSE=1
export QT_QPA_PLATFORM=offscreen
start=$(date +%s)
"$binary" --gtest_filter='CutCommitRuns.EveryRunTellsTheTruthWhenItsServerDiesOrItsNetworkStalls' 2>&1 |
    grep -E '^(round|sweep|server kills|network stalls)|Failure|FAILED|PASSED|error:|threw|no kill|no stall|armed no|^ +[A-Za-z].*(told|ended|named|cut)'
status=${PIPESTATUS[0]}
echo "took $(( $(date +%s) - start )) s"
exit $status
