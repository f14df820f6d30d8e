#!/usr/bin/env bash
# Every C++ source must be as clang-format leaves it (scripts/format.sh rewrites them).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/format.sh --check
