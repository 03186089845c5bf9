#!/bin/sh
# Re-records the best method's files in tests/data/best/ from a built tree
# (default build/): run it on purpose when the method is retuned, together
# with the quality table in docs/quality.md, and review the change.
set -eu
build=${1:-build}
PCP_RECORD_BEST=1 "$build/tests/pcp_tests" --gtest_filter='BestMethodRecordings.*'
