#!/usr/bin/env bash
# Faults around the real desktop program in a private Xvfb, driven with xdotool:
# SIGINT and SIGTERM during play and in the menu, a log folder that cannot be
# created, a full disk, and two copies finishing sessions into one file at once.
# Each case runs a fresh copy of the program with its own folder.
#
# Usage: desktop_faults.sh <path to the built boralmi with assets/ beside it>
# Needs Xvfb, xdotool and ImageMagick's import; chattr and mount for two cases,
# which are skipped (and named) where they are missing. Exit status 0 when every
# check holds, 77 when every check that ran holds but a case was skipped, else 1.
set -u -o pipefail

readonly LOG_NAME=halvek_66_price_compare_sessions.csv
readonly HEADER="game,status,started_at,ended_at,duration_seconds,language,levels_cleared,correct_actions,wrong_actions,hints_used,restarts,score"
readonly SKIPPED_STATUS=77
readonly ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# Colours of the logical screen (1440 x 900 on this 1920 x 1080 display, shown 1:1).
readonly BACKGROUND='#FAFAF5' WHITE='#FFFFFF' SUCCESS='#378155' ERROR='#D14545'
readonly BOARD_INSIDE="175 216 1 1"  # inside the question board, clear of its text
readonly TOAST_AREA="24 20 1250 88"  # the top bar left of the score, where the message after an answer shows
# The game counts time in frames, so on a loaded machine its screens take longer;
# the waits leave room for that.
readonly WAIT_SECONDS=20

BINARY="" TMP="" XVFB_PID="" PASSED=0 FAILED=0 SKIPPED=0 STATUS=0
declare -A PIDS=() WINS=()

check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then PASSED=$((PASSED + 1)); else FAILED=$((FAILED + 1)); echo "FAIL: $what" >&2; fi
}
skip() { SKIPPED=$((SKIPPED + 1)); echo "SKIP: $1" >&2; }

cleanup() {
  local name
  for name in "${!PIDS[@]}"; do kill -KILL "${PIDS[$name]}" 2>/dev/null; done
  [[ -n $XVFB_PID ]] && { kill -TERM "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; }
  if [[ -n $TMP ]]; then
    chattr -R -i "$TMP" 2>/dev/null
    grep -o " $TMP/[^ ]*" /proc/mounts | while read -r m; do umount -l "$m"; done
    ((FAILED > 0)) && echo "kept for inspection: $TMP" >&2 || rm -rf "$TMP"
  fi
}

# The server under scripts/lib/xvfb.py, which ends it when it is ended ($XVFB_PID).
start_xvfb() {
  coproc XVFB_SERVER { exec "$ROOT/scripts/lib/xvfb.py" --log "$TMP/xvfb.log"; }
  XVFB_PID=$XVFB_SERVER_PID
  read -r -t 60 DISPLAY <&"${XVFB_SERVER[0]}" || { echo "Xvfb does not start" >&2; exit 2; }
  export DISPLAY
}

# copy_game DIR: the program and its assets in DIR
copy_game() {
  mkdir -p "$1"
  cp "$BINARY" "$1/boralmi"
  cp -r "$(dirname "$BINARY")/assets" "$1/assets"
}

# shows NAME COLOURS X Y W H: the window of NAME shows one of COLOURS (#RRGGBB,
# several joined by |) somewhere in the area; one screenshot
shows() {
  import -window "${WINS[$1]}" miff:- 2>/dev/null |
    convert miff:- -crop "${5}x${6}+${3}+${4}" +repage -depth 8 -format %c histogram:info:- 2>/dev/null |
    grep -E -i "$2" >/dev/null  # not -q: reading to the end spares convert a SIGPIPE, which pipefail would count
}

toast_shown() { shows "$1" "$SUCCESS|$ERROR" $TOAST_AREA; }
toast_gone() { shows "$1" "$WHITE" $BOARD_INSIDE && ! toast_shown "$1"; }  # a screenshot, without the toast

# wait_for WHAT COMMAND...: runs COMMAND until it succeeds; after WAIT_SECONDS
# counts a failure naming WHAT and returns 1
wait_for() {
  local what=$1 deadline=$((SECONDS + WAIT_SECONDS)); shift
  until "$@"; do
    if ((SECONDS >= deadline)); then
      echo "FAIL: $what (waited ${WAIT_SECONDS} s)" >&2
      FAILED=$((FAILED + 1))
      return 1
    fi
    sleep 0.05
  done
}

# press_until WHAT NAME KEY COMMAND...: presses KEY in the window of NAME until
# COMMAND sees its effect: a press in the half second after a change of screen
# does nothing, and is made again when nothing has shown for 5 s (long enough
# for a loaded machine's screenshots to see a press that did act, which a
# second press would carry further). After WAIT_SECONDS counts a failure
# naming WHAT and returns 1.
press_until() {
  local what=$1 name=$2 press=$3 deadline=$((SECONDS + WAIT_SECONDS)) seen; shift 3
  while ((SECONDS < deadline)); do
    key "$name" "$press"
    seen=$((SECONDS + 5))
    while ((SECONDS < seen)); do
      "$@" && return 0
      sleep 0.05
    done
  done
  echo "FAIL: $what (pressed $press for ${WAIT_SECONDS} s)" >&2
  FAILED=$((FAILED + 1))
  return 1
}

# menu_window NAME: finds the window of NAME that shows the menu. SDL may replace
# the first window it maps when it sets up its renderer, so a window counts only
# once it is drawn.
menu_window() {
  local win
  for win in $(xdotool search --onlyvisible --pid "${PIDS[$1]}" 2>/dev/null); do
    WINS[$1]=$win
    shows "$1" "$BACKGROUND" 5 5 1 1 && return 0
  done
  return 1
}

# launch NAME DIR: starts the copy in DIR with its own user data folder and waits for its menu
launch() {
  local name=$1 dir=$2
  mkdir -p "$TMP/$name-data"
  (cd "$dir" && exec env -u SDL_VIDEODRIVER XDG_DATA_HOME="$TMP/$name-data" ./boralmi \
    >"$TMP/$name.out" 2>"$TMP/$name.err") &
  PIDS[$name]=$!
  wait_for "$name shows its menu in a window" menu_window "$name"
}

key() {  # key NAME KEYS...
  local name=$1; shift
  timeout 5 xdotool windowfocus --sync "${WINS[$name]}" && timeout 5 xdotool key --clearmodifiers "$@"
}

# start_and_answer NAME: Space starts a game, Return answers the first question
# (each pressed again while its screen's first half second takes no keys);
# returns once the answer's feedback shows
start_and_answer() {
  press_until "$1 shows the first question after Space" "$1" space shows "$1" "$WHITE" $BOARD_INSIDE || return
  press_until "$1 shows the feedback after Return" "$1" Return toast_shown "$1"
}

# stop NAME SIGNAL: sends the signal (0: none) and waits up to 10 s for the exit,
# then kills; sets STATUS to the exit status
stop() {
  local pid=${PIDS[$1]} n
  if [[ $2 != 0 ]] && { [[ $(ps -o stat= -p "$pid") == Z* ]] || ! kill "-$2" "$pid" 2>/dev/null; }; then
    echo "FAIL: $1 ended before the signal" >&2
    FAILED=$((FAILED + 1))
  fi
  for n in $(seq 100); do
    [[ $(ps -o stat= -p "$pid" 2>/dev/null) == Z* || -z $(ps -o pid= -p "$pid") ]] && break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid"
  STATUS=$?
  unset "PIDS[$1]"
}

# rows_are FILE STATUS...: the header, then one data row per STATUS, each
# with one answer (correct + wrong = 1, score = correct), all lines CR LF
rows_are() {
  local file=$1; shift
  [[ -f $file ]] || { echo "  no $file" >&2; return 1; }
  [[ $(tail -c 2 "$file" | od -An -c | tr -d ' ') == '\r\n' ]] && ! grep -q $'[^\r]$' "$file" ||
    { echo "  a line of $file does not end in CR LF" >&2; return 1; }
  local lines=() i f=()
  mapfile -t lines < <(tr -d '\r' <"$file")
  [[ ${lines[0]} == "$HEADER" && ${#lines[@]} -eq $(($# + 1)) ]] ||
    { echo "  $file has ${#lines[@]} lines:" >&2; cat "$file" >&2; return 1; }
  for ((i = 1; i <= $#; i++)); do
    IFS=, read -r -a f <<<"${lines[i]}"
    [[ ${#f[@]} -eq 12 && ${f[1]} == "${!i}" && $((f[7] + f[8])) -eq 1 && ${f[11]} == "${f[7]}" ]] ||
      { echo "  row $i: ${lines[i]}" >&2; return 1; }
  done
}

case_signal_during_play() {  # case_signal_during_play SIGNAL WHEN
  local name=$1-$2
  copy_game "$TMP/$name"
  launch "$name" "$TMP/$name" || return
  start_and_answer "$name"
  if [[ $2 == question ]]; then
    # Return goes on from the feedback (a wrong answer's waits for a press) to the next question.
    press_until "the feedback of $name ends" "$name" Return toast_gone "$name"
  fi
  stop "$name" "$1"
  check "$1 during the $2 ends the program with status 0 (got $STATUS)" test "$STATUS" -eq 0
  check "$1 during the $2 writes one stopped row" rows_are "$TMP/$name/session_logs/$LOG_NAME" stopped
  check "$1 during the $2 prints nothing on stderr" test ! -s "$TMP/$name.err"
}

case_signal_in_menu() {
  local name=sigint-menu
  copy_game "$TMP/$name"
  launch "$name" "$TMP/$name" || return
  stop "$name" INT
  check "SIGINT in the menu ends with status 0 (got $STATUS)" test "$STATUS" -eq 0
  check "SIGINT in the menu writes no row" test ! -e "$TMP/$name/session_logs/$LOG_NAME"
}

# The log folder cannot be created (the program's folder is immutable): the game
# goes on, names the problem on stderr and writes the row to the user data folder.
case_unwritable_folder() {
  local name=immutable
  copy_game "$TMP/$name"
  chattr +i "$TMP/$name" 2>/dev/null || { skip "chattr +i does not work here"; return; }
  launch "$name" "$TMP/$name" || return
  start_and_answer "$name"
  stop "$name" TERM
  chattr -i "$TMP/$name"
  check "an unwritable log folder does not end the game (status $STATUS)" test "$STATUS" -eq 0
  check "the row goes to the user data folder" rows_are "$TMP/$name-data/boralmi/boralmi/$LOG_NAME" stopped
  check "stderr names the log folder and the reason" \
    grep -q "session_logs: Operation not permitted" "$TMP/$name.err"
  check "no log folder appeared" test ! -e "$TMP/$name/session_logs"
}

# The program's folder lies on a full disk.
case_full_disk() {
  local name=full-disk
  mkdir -p "$TMP/$name"
  mount -t tmpfs -o size=64m tmpfs "$TMP/$name" 2>/dev/null || { skip "cannot mount a tmpfs here"; return; }
  copy_game "$TMP/$name"
  mkdir "$TMP/$name/session_logs"
  dd if=/dev/zero of="$TMP/$name/filler" bs=64k 2>/dev/null
  launch "$name" "$TMP/$name" || return
  start_and_answer "$name"
  stop "$name" TERM
  check "a full disk does not end the game (status $STATUS)" test "$STATUS" -eq 0
  check "the row goes to the user data folder" rows_are "$TMP/$name-data/boralmi/boralmi/$LOG_NAME" stopped
  check "stderr says the disk is full" grep -q "No space left on device" "$TMP/$name.err"
  check "the full disk holds no log file, or an empty one" \
    bash -c '[[ ! -s $1 ]]' _ "$TMP/$name/session_logs/$LOG_NAME"
  umount -l "$TMP/$name"
}

# Two copies share one log folder and finish their sessions at the same moment.
case_two_processes() {
  mkdir -p "$TMP/shared-logs"
  local n
  for n in one two; do
    copy_game "$TMP/$n"
    ln -s "$TMP/shared-logs" "$TMP/$n/session_logs"
    launch "$n" "$TMP/$n" || return
    start_and_answer "$n"
  done
  kill -TERM "${PIDS[one]}" "${PIDS[two]}"
  local s1
  stop one 0; s1=$STATUS  # both were signalled together above
  stop two 0
  check "both copies end with status 0 ($s1, $STATUS)" test "$s1$STATUS" == 00
  check "one header and two whole rows in the shared file" rows_are "$TMP/shared-logs/$LOG_NAME" stopped stopped
}

main() {
  BINARY=${1:-}
  [[ -x $BINARY && -d $(dirname "$BINARY")/assets ]] || { echo "usage: $0 <built boralmi with assets/>" >&2; exit 2; }
  BINARY=$(realpath "$BINARY")
  local tool
  for tool in Xvfb xdotool import timeout; do command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 2; }; done
  TMP=$(mktemp -d "${TMPDIR:-/tmp}/boralmi-faults.XXXXXX")
  trap cleanup EXIT
  start_xvfb
  case_signal_during_play INT question
  case_signal_during_play TERM feedback
  case_signal_in_menu
  case_unwritable_folder
  case_full_disk
  case_two_processes
  echo "$PASSED passed, $FAILED failed, $SKIPPED skipped"
  ((FAILED == 0)) || exit 1
  ((SKIPPED == 0)) || exit "$SKIPPED_STATUS"
}

main "$@"
