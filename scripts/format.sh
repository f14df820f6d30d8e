#!/usr/bin/env bash
# Formats the C++ sources with clang-format (.clang-format; game/ has its own additions).
#   usage: scripts/format.sh           rewrite the files in place
#          scripts/format.sh --check   change nothing; list the files clang-format would
#                                      change and fail when there is any
# Left alone: the generated glyph tables (their generator's output is checked byte for byte)
# and the line and layer checkers' fixtures (their line numbers are part of their tests).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
if [ -n "$mode" ] && [ "$mode" != "--check" ]; then
  echo "usage: scripts/format.sh [--check]" >&2
  exit 2
fi
formatter=${CLANG_FORMAT:-clang-format}
version=$("$formatter" --version | grep -oE '[0-9]+\.[0-9]+' | head -n 1)
if [ "${version%%.*}" != 14 ]; then
  echo "note: $formatter is version $version; the style was tuned with clang-format 14" >&2
fi

mapfile -t files < <(find runtime game tests bench fuzz tools tarn -type f \( -name '*.cpp' -o -name '*.h' \) \
  -not -path 'runtime/screen/vga_glyphs.cpp' -not -path 'tools/game_lines/fixtures/*' -not -path 'tools/layers/fixtures/*' | sort)

if [ "$mode" != "--check" ]; then
  "$formatter" -i "${files[@]}"
  echo "formatted ${#files[@]} files"
  exit 0
fi

changed=0
for f in "${files[@]}"; do
  if ! "$formatter" "$f" | cmp -s - "$f"; then
    lines=$("$formatter" "$f" | diff "$f" - | grep -c '^<' || true)
    echo "$f: $lines lines would change"
    changed=$((changed + 1))
  fi
done
if [ "$changed" -ne 0 ]; then
  echo "$changed of ${#files[@]} files are not formatted (run scripts/format.sh)"
  exit 1
fi
echo "all ${#files[@]} files are formatted"
