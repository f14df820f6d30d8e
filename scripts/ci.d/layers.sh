#!/usr/bin/env bash
# The runtime's folders include one another only down the layer order of
# runtime/layers.txt, and no folder reaches another's private header (tools/layers). The
# checker's own tests run first, on a tree with planted violations, so a checker that
# stopped finding them fails here too.
set -euo pipefail
cd "$(dirname "$0")/../.."
python3 tools/layers/test_check_layers.py
python3 tools/layers/check_layers.py
