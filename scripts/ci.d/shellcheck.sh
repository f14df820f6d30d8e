#!/usr/bin/env bash
# Every shell script of the project (scripts/, sourced helpers included, and .ci/run) must
# pass shellcheck with no finding of any severity.
set -euo pipefail
cd "$(dirname "$0")/../.."
mapfile -t files < <(find scripts -type f -name '*.sh' | sort)
files+=(.ci/run)
# -x follows `source` into the helpers; their paths are given relative to the top folder.
if shellcheck -x "${files[@]}"; then
  echo "shellcheck: ${#files[@]} scripts clean"
else
  echo "shellcheck found problems (above)"
  exit 1
fi
