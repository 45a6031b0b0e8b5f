#!/bin/sh
# run-at.sh <libfaketime.so> "<local date and time>" <program> [arguments...]
# Runs the program, and every process it starts, on one clock that reads the given moment when the
# program starts and runs on at the normal rate. libfaketime gets a fixed offset from the system clock
# ("+N" seconds), which children inherit as it is; its "@" start time would start anew in every
# process, so that a simulator started a second later would stand a second behind the workstation.
# The monotonic clock keeps the system's: timers and timeouts are not moved. libfaketime's own
# correction of monotonic condition-variable waits (on by default with this glibc) makes every timed
# wait of a thread end at once, so it is turned off (FAKETIME_FORCE_MONOTONIC_FIX=0).
set -eu
lib=$1
at=$2
shift 2
offset=$(($(date -d "$at" +%s) - $(date +%s)))
if [ "$offset" -ge 0 ]; then offset="+$offset"; fi
LD_PRELOAD="$lib${LD_PRELOAD:+:$LD_PRELOAD}" FAKETIME="$offset" FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_FORCE_MONOTONIC_FIX=0 \
  exec "$@"
