# The shared start of the end-to-end scripts, sourced with the script's own
# arguments (build dir, source dir):   . "$(dirname "$0")/lib.sh"
# Sets build, source and TESSALY_BIN, readies the Wine prefix's state
# helpers, and gives the failure count and the setup maker.
set -uo pipefail
build=$1
source=$2
export TESSALY_BIN=$build/bin
. "$source/scripts/tessaly-state.sh"
tessaly_prepare_prefix

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The Windows form of a path.
win() { winepath -w "$1"; }
# prefix_pids <pgrep pattern>: the matching processes of this test's Wine
# prefix (other tests' prefixes may have processes of the same names).
prefix_pids() {
    local p
    for p in $(pgrep -f "$1"); do
        tr '\0' '\n' 2>/dev/null <"/proc/$p/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$p"
    done
}
# Wine gives a desktop the display of the process that started it, and a
# desktop lives on while processes keep joining it. A desktop that a run
# without DISPLAY started makes every later window fail (1400), even of
# programs that have a display. wait_no_headless_desktop waits until such a
# desktop of this prefix has closed (about a second after its last process).
headless_desktop_alive() {
    local p env
    for p in $(prefix_pids 'explorer.exe /desktop'); do
        env=$(tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null) || continue
        grep -q '^DISPLAY=' <<<"$env" || return 0
    done
    return 1
}
wait_no_headless_desktop() {
    for _ in $(seq 100); do headless_desktop_alive || return 0; sleep 0.2; done
    echo "warning: a desktop without a display is still open"
}
wait_no_headless_desktop
# headless <command...>: runs with the display unset: no window can be created
# at all. It runs in this shell, so that fail() inside it counts; its desktop
# is closed again before anything else runs.
headless() {
    local display=$DISPLAY status=0
    unset DISPLAY
    "$@" || status=$?
    export DISPLAY=$display
    wait_no_headless_desktop >&2
    return $status
}
# expect_code <expected> <what> <program> [arguments...]
expect_code() {
    local expected=$1 what=$2 code
    shift 2
    code=$(tessaly_run "$@")
    [ "$code" = "$expected" ] || fail "$what: exit code $code, not $expected"
}

# e2e_work <name>: a fresh work folder $work in the build folder.
e2e_work() {
    work=$build/$1
    rm -rf "$work" && mkdir -p "$work"
}

# make_setup <product folder> <output exe>: the Windows setup builder makes
# the setup; a refusal ends the script, as nothing after it could run. A
# product folder without a slash is one of the builder's own (demo, demo-old).
make_setup() {
    local product=$1
    [[ $product == */* ]] && product=$(winepath -w "$product")
    (cd "$build/bin" && wine setupbuilder.exe "$product" setup.exe "$(winepath -w "$2")") >"$work/builder.log" 2>&1 ||
        { cat "$work/builder.log"; echo "FAIL: the setup builder refused $1"; exit 1; }
}

# e2e_verdict: PASS or the failure count, and the matching exit status.
e2e_verdict() {
    [ $failures -eq 0 ] && echo "PASS" || echo "$failures failure(s)"
    exit $((failures > 0))
}
