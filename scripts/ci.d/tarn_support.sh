#!/usr/bin/env bash
# The page of what tarn translates (docs/tarn_support.md) must match tarn's own tables.
set -euo pipefail
cd "$(dirname "$0")/../.."
python3 tools/tarn_support/tarn_support.py --check
