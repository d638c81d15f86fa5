#!/usr/bin/env bash
# Runs one command inside a private X display and Wine prefix, then stops exactly what it started.
#
#   tools/wine_session.sh [--current-display] BUILD_DIR [--] COMMAND [ARGS...]
#   tools/wine_session.sh build/x-win -- ctest --output-on-failure
#
# --current-display uses the caller's DISPLAY instead of a private Xvfb (for running the
# program on a real screen); everything else is the same.
#
# - Starts Xvfb on a free display (Xvfb picks it itself with -displayfd, so several sessions can
#   start at the same moment without racing on display numbers), screen 1280x800x24, -noreset.
# - Creates the prefix BUILD_DIR/wineprefix once (wineboot -i, audio silenced) and reuses it on
#   later runs; a marker file BUILD_DIR/wineprefix/.mirelo-prefix-ready tells that the set-up
#   finished. The marker holds the user the prefix was made for and the font set-up of
#   tools/wine_fonts.txt (Japanese fonts for the dialog font and "メイリオ", Marlett for the
#   title bars) that was made; when that file changes, an existing prefix gets the new fonts at
#   its next use, and a prefix made for another user is made again.
# - Wine runs as the Windows user "user" (Wine takes the name from USER), whoever runs the
#   command: the profile folder is C:\users\user, as in the end-to-end harness.
# - Keeps the prefix's wineserver alive for the whole command (wineserver -p), so that the
#   programs the command starts one after another do not each pay for a server start.
# - Exports DISPLAY, WINEPREFIX and WINEDEBUG=-all for the command, which runs in the caller's
#   working directory. tools/wine_run.sh (the ctest emulator) relies on these.
# - On exit, on failure and on SIGINT/SIGTERM/SIGHUP it runs `wineserver -k` for this prefix and
#   kills the Xvfb it started, by pid. The command's exit status becomes the script's.
# - Runs itself, and so every Wine process, without address-space randomisation (setarch -R):
#   Debian's wine64 has no preloader and sits at a fixed address with the C heap right after
#   it; the kernel starts that heap anywhere in the gigabyte above, and now and then (3 of
#   4,000 starts here) it lands on the page where Wine maps the shared user data (0x7ffe0000):
#   that process dies at once ("failed to map the shared user data: c0000018").
#
# Two sessions on the same BUILD_DIR at once would share one prefix and its server; the first to
# finish stops the server of both. Give each concurrent user its own build folder.
set -euo pipefail

# ADDR_NO_RANDOMIZE, inherited by every process started from here on. Where the machine does not
# allow it (some container filters refuse the flag), Wine runs as it is.
readonly NO_RANDOMIZE=0x0040000
if (((0x$(cat /proc/self/personality) & NO_RANDOMIZE) == 0)); then
    if setarch "$(uname -m)" -R true 2>/dev/null; then
        exec setarch "$(uname -m)" -R "$0" "$@"
    fi
    echo "$0: address-space randomisation cannot be turned off here; Wine runs with it" >&2
fi

usage() {
    echo "usage: $0 [--current-display] BUILD_DIR [--] COMMAND [ARGS...]" >&2
    exit 2
}

own_display=1
if [[ ${1:-} == "--current-display" ]]; then
    own_display=0
    shift
    : "${DISPLAY:?--current-display needs DISPLAY}"
fi
[[ $# -ge 2 ]] || usage
build_dir=$1
shift
[[ ${1:-} == "--" ]] && shift
[[ $# -ge 1 ]] || usage

mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)
export WINEPREFIX="$build_dir/wineprefix"
export WINEDEBUG=-all
# The same name as WINE_USER_NAME of tests/e2e/harness/session.py.
prefix_user=user
export USER=$prefix_user
# A fresh prefix would otherwise offer to download Mono and Gecko, which we neither have nor need;
# the menu builder would copy Start-menu shortcuts into the desktop menus of the Linux user.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
fonts_file="$(cd "$(dirname "$0")" && pwd)/wine_fonts.txt"

xvfb_pid=""
command_pid=""
server_started=0
work_dir=$(mktemp -d "${TMPDIR:-/tmp}/wine_session.XXXXXX")

cleanup() {
    local status=$?
    trap - EXIT INT TERM HUP
    if [[ -n $command_pid ]] && kill -0 "$command_pid" 2>/dev/null; then
        kill -TERM "$command_pid" 2>/dev/null || true
        wait "$command_pid" 2>/dev/null || true
    fi
    if [[ $server_started == 1 ]]; then
        wineserver -k >/dev/null 2>&1 || true
        # wineserver -k returns before the server is gone; wait so that the prefix is quiet.
        wineserver -w >/dev/null 2>&1 || true
    fi
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work_dir"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

start_xvfb() {
    local fd_file="$work_dir/display"
    : >"$fd_file"
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x800x24 3>"$fd_file" \
        >"$work_dir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local i
    for ((i = 0; i < 300; i++)); do
        # Xvfb writes the number followed by a newline once it accepts connections.
        if [[ $(wc -l <"$fd_file") -ge 1 ]]; then
            export DISPLAY=":$(head -n1 "$fd_file" | tr -d '[:space:]')"
            return 0
        fi
        if ! kill -0 "$xvfb_pid" 2>/dev/null; then
            echo "wine_session: Xvfb ended early:" >&2
            cat "$work_dir/xvfb.log" >&2
            xvfb_pid=""
            return 1
        fi
        sleep 0.1
    done
    echo "wine_session: Xvfb did not report a display" >&2
    return 1
}

# The lines of tools/wine_fonts.txt without its comments.
font_lines() {
    grep -v -e '^#' -e '^[[:space:]]*$' "$fonts_file" || true
}

# The ready marker's text: the prefix's user, then the font lines.
marker_text() {
    echo "user $prefix_user"
    font_lines
}

init_prefix() {
    local marker="$WINEPREFIX/.mirelo-prefix-ready" wanted
    wanted=$(marker_text)
    [[ -f $marker && $(<"$marker") == "$wanted" ]] && return 0
    mkdir -p "$WINEPREFIX"
    # Serialise the set-up of one prefix between sessions that start together.
    exec 4>"$build_dir/.wineprefix.lock"
    flock 4
    # A prefix made for another user would mix two profiles: it is made again.
    if [[ -f $marker && $(head -n1 "$marker") != "user $prefix_user" ]]; then
        wineserver -k >/dev/null 2>&1 || true
        wineserver -w >/dev/null 2>&1 || true
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
    fi
    if [[ ! -f $marker || $(<"$marker") != "$wanted" ]]; then
        if [[ ! -f $marker ]]; then
            wineboot -i >/dev/null 2>&1
            wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d '' /f >/dev/null
        fi
        # Also over a prefix that an earlier version made with other fonts.
        local key='HKCU\Software\Wine\Fonts\Replacements' verb rest
        while read -r verb rest; do
            case $verb in
                replace)
                    # Wine reads the arguments in the Unix locale's encoding: the names are UTF-8.
                    LC_ALL=C.UTF-8 wine reg add "$key" /v "${rest%%=*}" /t REG_SZ \
                        /d "${rest#*=}" /f >/dev/null
                    ;;
                copy) cp "$rest" "$WINEPREFIX/drive_c/windows/Fonts/" ;;
                *)
                    echo "wine_session: $fonts_file: cannot read '$verb $rest'" >&2
                    return 1
                    ;;
            esac
        done < <(font_lines)
        # Let the registry reach the disk before the prefix is called ready.
        wineserver -w
        printf '%s\n' "$wanted" >"$marker"
    fi
    flock -u 4
    exec 4>&-
}

if [[ $own_display == 1 ]]; then
    start_xvfb
fi
server_started=1
init_prefix
if ! wineserver -p 2>/dev/null; then
    # Only a running server refuses -p: another session uses this prefix, and we share its server.
    echo "wine_session: another session already serves $WINEPREFIX; sharing it" >&2
fi
# Start the server now, so that the first command does not race its own server start.
wine reg query 'HKCU\Software\Wine\Drivers' >/dev/null 2>&1 || true

# The command runs as a background job so that a signal reaches our trap at once instead of after
# the command has ended; stdin is handed on explicitly because a background job would get none.
status=0
"$@" <&0 &
command_pid=$!
wait "$command_pid" || status=$?
command_pid=""
exit "$status"
