# Sourced by the benchmarks: records one measured goal for the table scripts/bench prints at the end.
# bench_result WORK OURS PEER RATIO GOAL
#   WORK  what was measured ("100k folder, first painted rows")
#   OURS  our figure with its unit ("412 ms"); PEER the peer's, naming it ("ls -lU 390 ms")
#   RATIO ours / peer as a number (1.06); GOAL the highest ratio that meets the goal (1.0)
# A benchmark exits non-zero only when it could not run; an unmet goal is a row, not a failure.
bench_result() {
  [ $# -eq 5 ] || { echo "bench_result: WORK OURS PEER RATIO GOAL" >&2; return 2; }
  printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" >>"${BENCH_RESULTS:-/dev/null}"
}
