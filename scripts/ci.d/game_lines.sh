#!/usr/bin/env bash
# Every translated statement in game/*.cpp must name its line of game/hallway.bas and that
# line's text correctly (tools/game_lines). The checker's own tests run first, so a checker
# that stopped finding mismatches fails here too.
set -euo pipefail
cd "$(dirname "$0")/../.."
python3 tools/game_lines/test_check_game_lines.py
python3 tools/game_lines/check_game_lines.py
