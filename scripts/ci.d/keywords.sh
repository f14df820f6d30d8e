#!/usr/bin/env bash
# The keyword index (docs/keywords.md) must match the runtime's headers and sources.
set -euo pipefail
cd "$(dirname "$0")/../.."
python3 tools/keyword_index/keyword_index.py --check
