# shellcheck shell=bash
# What counts as a process that still runs, one rule for the test command's
# stop of a stage (scripts/bounded-ctest) and for its check of that stop
# (scripts/check-test-command); sourced by both.
#
# A process runs until it is a zombie or gone. One that is still exiting
# runs: its environment can no longer be read, yet it still holds its files
# and its number. A zombie runs no more, whether or not its parent (an init
# that reaps later) has collected it.

# process_fields PID ARRAY: the fields of the process's stat after its name
# (which may hold spaces and parentheses) into ARRAY: [0] its state, [19]
# its start time; fails once it is gone.
process_fields() {
  local -n fields_of=$2
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null && [ -n "$stat" ] || return 1
  # shellcheck disable=SC2034,SC2206
  fields_of=(${stat##*) })
}

# process_start PID: its start time, which tells it from a later process
# given the same number.
process_start() {
  local -a f
  process_fields "$1" f && [ -n "${f[19]:-}" ] && echo "${f[19]}"
}

# process_running PID [START]: whether PID runs, and, given its start time,
# is still that process.
process_running() {
  local -a f
  process_fields "$1" f && [ "${f[0]}" != Z ] && { [ -z "${2:-}" ] || [ "${f[19]:-}" = "$2" ]; }
}
