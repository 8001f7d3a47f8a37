#!/usr/bin/env bash
# DLL planting: look-alikes of system libraries (version, crypt32, msimg32;
# tests/fixtures/planted_dlls) lie beside the downloaded setup.exe and in the
# user's temporary folder, and are copied beside the uninstaller's temporary
# copy the moment it appears. Each one, once loaded, leaves a marker and ends
# the process with 77. Wine prefers its builtin DLLs; a native-first
# override gives Windows' search order, where the program's own folder comes
# first for every DLL that is not a KnownDLL. The demo must install and
# uninstall with /QUIET, and no marker may appear.
# version.dll lies there too but keeps Wine's order: Wine's own user32
# imports it (Windows' user32 does not), so with the override any program
# that shows a window would load the planted one under Wine. That the engine
# imports no version.dll is the import-table test's (tests/native).
# Called by ctest with (build dir, source dir); WINEPREFIX and DISPLAY are set
# and a persistent wineserver runs.
. "$(dirname "$0")/lib.sh"

work=$build/e2e-planted
rm -rf "$work" && mkdir -p "$work/download"
temp=$(tessaly_temp)
(cd "$temp" && rm -rf OrviktaPackage_* Uninstallation_*)
planted=(version.dll crypt32.dll msimg32.dll)
plant() {
    local name
    for name in "${planted[@]}"; do cp "$build/bin/planted/$name" "$1/$name" 2>/dev/null; done
}
# The marker takes the name the loader gave the DLL ("VERSION.dll.loaded").
markers() { find "$work/download" "$temp" -iname '*.dll.loaded' 2>/dev/null; }
cleanup() {
    local name
    for name in "${planted[@]}"; do rm -f "$temp/$name"; done
    find "$temp" -maxdepth 1 -iname '*.dll.loaded' -delete 2>/dev/null
    rm -rf "$temp"/Uninstallation_*
}
trap 'cleanup; wine_env_stop 2>/dev/null || true' EXIT
cleanup

setup_exe=$work/download/TessalySetup.exe
(cd "$build/bin" && wine setupbuilder.exe demo setup.exe "$(winepath -w "$setup_exe")") >"$work/builder.log" 2>&1 ||
    { cat "$work/builder.log"; echo "FAIL: the setup builder refused the demo"; exit 1; }
plant "$work/download"
plant "$temp"
overrides="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}crypt32,msimg32=n,b"

# The fixture itself must be loaded under that order, or the test proves
# nothing: a program importing msimg32.dll, started beside the planted one.
cp "$build/bin/planted/planted_probe.exe" "$work/download/"
(cd "$work/download" && WINEDLLOVERRIDES=$overrides wine planted_probe.exe) >/dev/null 2>&1
code=$?
rm -f "$work/download/planted_probe.exe"
[ "$code" = 77 ] && [ -n "$(markers)" ] ||
    fail "the probe beside the planted msimg32.dll ended with $code: the override gives no planting to catch"
find "$work/download" -iname '*.dll.loaded' -delete

# Copies the DLLs into every uninstaller copy's folder as soon as it exists.
watch_copies() {
    while :; do
        for d in "$temp"/Uninstallation_*/; do
            [ -d "$d" ] && plant "$d" && ls "$d" | grep -qi '^msimg32.dll$' && touch "$work/planted-beside-copy"
        done
        sleep 0.02
    done
}

echo "== setup.exe /QUIET beside planted DLLs"
(cd "$work/download" && WINEDLLOVERRIDES=$overrides headless wine "$setup_exe" /QUIET \
    "/LOG=$(winepath -w "$work/install.log")") >/dev/null 2>&1
code=$?
[ "$code" = 0 ] || fail "setup.exe /QUIET ended with $code (77: a planted DLL ran inside it)"
if ! grep -q '^file .*\\Uninstall.exe' <<<"$(tessaly_state)"; then
    fail "the demo is not installed"
    # Installed without the planted DLLs, so that the uninstall is tried all the same.
    headless wine "$setup_exe" /QUIET >/dev/null 2>&1
fi

echo "== Uninstall.exe /QUIET: planted in the temporary folder and beside its copy"
watch_copies &
watcher=$!
WINEDLLOVERRIDES=$overrides headless wine "$(tessaly_dir)/Uninstall.exe" /QUIET \
    "/LOG=$(winepath -w "$work/uninstall.log")" >/dev/null 2>&1
code=$?
kill "$watcher" 2>/dev/null
wait "$watcher" 2>/dev/null
[ "$code" = 0 ] || fail "Uninstall.exe /QUIET ended with $code (77: a planted DLL ran inside it)"
grep -q 'Uninstaller copy .* ended with 0' "$work/uninstall.log" || fail "the uninstaller's copy did not end with 0"
# Under Wine a folder's DACL keeps no one out, so the copy's folder takes the
# DLLs; on Windows an elevated uninstall's folder refuses them.
[ -f "$work/planted-beside-copy" ] || fail "nothing was planted beside the uninstaller's copy: the test did not try"
left=$(tessaly_state)
[ -z "$left" ] || fail "left after the uninstall:"$'\n'"$left"

found=$(markers)
[ -z "$found" ] || fail "planted DLLs were loaded:"$'\n'"$found"
if [ "$failures" -ne 0 ]; then
    echo "--- install log"; cat "$work/install.log" 2>/dev/null
    echo "--- uninstall log"; cat "$work/uninstall.log" 2>/dev/null
    exit 1
fi
echo "planted DLLs: none loaded"
