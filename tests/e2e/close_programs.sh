#!/usr/bin/env bash
# A program the user has open is not ended unasked: the demo's install list
# ends TessalyTool.exe (KillProcess by its bare name). With the tool's window
# open, an interactive install asks "Tessaly needs to close TessalyTool.exe.
# ..." over the wizard, with Retry, Close it for me and Cancel:
# - the user closes the tool and clicks Retry: the install goes on;
# - Close it for me: the setup ends the tool, as before, and goes on;
# - Cancel: the setup stops, 1602, nothing installed;
# - /QUIET asks nobody and ends the tool as before.
# The log says what happened each time.
# Called by ctest with (build dir, source dir); WINEPREFIX and DISPLAY are set
# and a persistent wineserver runs.
. "$(dirname "$0")/lib.sh"

work=$build/e2e-close
rm -rf "$work" && mkdir -p "$work"
setup_exe=$work/TessalySetup.exe
(cd "$build/bin" && wine setupbuilder.exe demo -o "$(winepath -w "$setup_exe")") >"$work/builder.log" 2>&1 ||
    { cat "$work/builder.log"; echo "FAIL: the setup builder refused the demo"; exit 1; }
# The user's copy of the tool: any TessalyTool.exe matches the bare name.
tool=$build/bin/demo/PackageFiles/ProgramFiles\(x86\)/Halvoria/Tessaly/TessalyTool.exe
question='Tessaly needs to close TessalyTool.exe. Save your work and close it, then click Retry.'
wizard='Tessaly Setup'

start_tool() {
    wine "$tool" >/dev/null 2>&1 &
    tessaly_driver wait-window "Tessaly Tool" 30000 || fail "the tool shows no window"
}
# The user's copy, not the finishing list's notice (the installed tool).
tool_runs() { tessaly_driver processes | grep -qiF "$(winepath -w "$tool")"; }
# interactive <log>: an install through the wizard in the background; Install is clicked.
interactive() {
    tessaly_run "$setup_exe" "/LOG=$(winepath -w "$1")" >"$work/code" &
    setup_pid=$!
    # The demo's pages: welcome, licence, folder.
    tessaly_driver click "$wizard" 1011 60000 || fail "no Next button on the welcome page"
    tessaly_driver click "$wizard" 1020 30000 || fail "cannot accept the licence"
    tessaly_driver click "$wizard" 1011 10000 || fail "no Next button on the licence page"
    tessaly_driver click "$wizard" 1002 30000 || fail "no Install button to click"
    tessaly_driver wait-text "$wizard" "$question" 60000 || fail "no question about the open tool"
}
finish() {
    tessaly_driver wait-text "$wizard" "Tessaly has been installed." 120000 || fail "no result page"
    # The launch box would start the tool again.
    tessaly_driver click "$wizard" 1022 10000 || fail "no launch box"
    tessaly_driver click "$wizard" 1005 120000 || fail "no Finish button after the run"
    wait $setup_pid
    [ "$(cat "$work/code")" = "$1" ] || fail "exit code $(cat "$work/code"), not $1"
}
remove_product() {
    tessaly_driver wait-no-window Tessaly 15000 # the finishing list's notice closes by itself
    [ "$(tessaly_run "$setup_exe" /UNINSTALL /QUIET)" = 0 ] || fail "the product could not be removed"
    tessaly_driver wait-no-window Tessaly 15000
}

echo "== Retry after the user closed the tool"
start_tool
interactive "$work/retry.log"
tool_runs || fail "the tool was ended before the user answered"
# Retry while the tool is still open asks again.
tessaly_driver answer "$wizard" "$question" 100 10000 || fail "no Retry button"
sleep 1
tessaly_driver wait-text "$wizard" "$question" 30000 || fail "Retry with the tool still open did not ask again"
tessaly_driver close "Tessaly Tool"
for _ in $(seq 50); do tool_runs || break; sleep 0.2; done
tessaly_driver answer "$wizard" "$question" 100 10000 || fail "no Retry button the second time"
finish 0
grep -q 'KillProcess TessalyTool.exe: still open after Retry; asking again' "$work/retry.log" ||
    fail "the log does not show the Retry with the tool open"
grep -q 'KillProcess TessalyTool.exe: the user closed it' "$work/retry.log" || fail "the log does not say the user closed it"
[ -f "$(tessaly_dir)/TessalyTool.exe" ] || fail "the install did not go on after Retry"
remove_product

echo "== Close it for me"
start_tool
interactive "$work/close.log"
tessaly_driver answer "$wizard" "$question" 101 10000 || fail "no Close it for me button"
finish 0
tool_runs && fail "the setup did not end the tool"
grep -q 'KillProcess TessalyTool.exe: the user let the setup close it' "$work/close.log" ||
    fail "the log does not say the setup closed it"
remove_product

echo "== Cancel: the setup stops, nothing is installed"
start_tool
interactive "$work/cancel.log"
tessaly_driver answer "$wizard" "$question" 102 10000 || fail "no Cancel button"
wait $setup_pid
[ "$(cat "$work/code")" = 1602 ] || fail "cancelled at the question: exit code $(cat "$work/code"), not 1602"
tool_runs || fail "Cancel ended the tool"
grep -q 'KillProcess TessalyTool.exe: the user cancelled the setup' "$work/cancel.log" || fail "the log does not say so"
grep -q 'Action start: Insall 3/' "$work/cancel.log" && fail "the list went on after Cancel"
[ -f "$(tessaly_dir)/TessalyTool.exe" ] && fail "the cancelled setup installed the tool"
# What the first two actions did (nothing to undo without rollback) goes with the product's removal.
[ "$(tessaly_run "$setup_exe" /UNINSTALL /QUIET)" = 0 ] || true

echo "== /QUIET asks nobody and ends the tool as before"
[ "$(tessaly_run "$setup_exe" /QUIET "/LOG=$(winepath -w "$work/quiet.log")")" = 0 ] || fail "the quiet install failed"
tool_runs && fail "/QUIET left the tool running"
grep -q 'KillProcess TessalyTool.exe: nobody to ask; it is ended unasked' "$work/quiet.log" ||
    fail "the quiet log does not say the tool was ended unasked"
remove_product
tessaly_driver kill TessalyTool.exe >/dev/null 2>&1 || true

[ $failures -eq 0 ] && echo "PASS" || echo "$failures failure(s)"
exit $((failures > 0))
