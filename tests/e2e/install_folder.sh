#!/usr/bin/env bash
# The install folder as administrators and users choose it: "/DIR=" and
# NSIS's "/D=" for unattended installs, the record that keeps the folder for
# the uninstaller and for the next setup, the refusal (1639, nothing changed)
# of folders Windows cannot use, and the wizard's licence, folder and launch
# pages driven as a user would.
# Called by ctest with (build dir, source dir); WINEPREFIX and DISPLAY are set
# and a persistent wineserver runs.
. "$(dirname "$0")/lib.sh"

work=$build/e2e-folder
rm -rf "$work" && mkdir -p "$work"
(cd "$(tessaly_temp)" && rm -rf OrviktaPackage_* Uninstallation_*)
drive=$(tessaly_drive)

record() { tessaly_reg_values "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$TESSALY_CODE"; }
untouched() {
    local left
    left=$(tessaly_state; tessaly_temp_leftovers)
    [ -z "$left" ] || fail "left after $1:"$'\n'"$left"
}

setup_exe=$work/TessalySetup.exe
make_setup "$build/bin/demo" "$setup_exe"
custom_win='C:\Apps\Tessaly Test'
custom=$drive/Apps/Tessaly\ Test
rm -rf "$drive/Apps"
untouched "an earlier test"

echo "== /DIR=\"$custom_win\" /QUIET installs there and nothing into the default folder"
headless expect_code 0 "/DIR= /QUIET" "$setup_exe" "/DIR=$custom_win" /QUIET /TARGETDIR=D:\\x "/LOG=$(win "$work/dir.log")"
[ -f "$custom/TessalyTool.exe" ] && [ -f "$custom/Uninstall.exe" ] || fail "the product is not in $custom_win"
[ -d "$(tessaly_dir)" ] && fail "the default folder was made"
grep -qF "UninstallString=\"$custom_win\\Uninstall.exe\"" <<<"$(record)" || fail "the record does not name $custom_win"
grep -qF "InstallLocation=$custom_win" <<<"$(record)" || fail "the record keeps no InstallLocation"
grep -q 'Ignored argument: /TARGETDIR=D:\\x' "$work/dir.log" || fail "the unknown switch is not logged as ignored"
grep -qF 'Licence ' "$work/dir.log" && grep -q 'accepted by /QUIET' "$work/dir.log" ||
    fail "the log does not say /QUIET accepted the licence"
grep -q 'TessalyTool.exe is not started: /QUIET starts no program' "$work/dir.log" ||
    fail "the log does not say the launch was left out"

echo "== a second setup without /DIR= goes to the same folder"
headless expect_code 0 "second /QUIET" "$setup_exe" /QUIET "/LOG=$(win "$work/again.log")"
grep -qF "Install folder from the installed product's record: $custom_win" "$work/again.log" ||
    fail "the second setup did not take the remembered folder"
[ -d "$(tessaly_dir)" ] && fail "the second setup made the default folder"

echo "== the installed Uninstall.exe /QUIET removes that folder and the record"
headless expect_code 0 "Uninstall.exe /QUIET" "$custom/Uninstall.exe" /QUIET
for _ in $(seq 60); do [ -z "$(tessaly_temp_leftovers)" ] && break; sleep 0.5; done
[ -d "$custom" ] && fail "the uninstaller left $custom_win"
untouched "the uninstall"

echo "== NSIS's /D=, last and unquoted with a space, works as well"
nsis_win='C:\Apps\Tessaly D'
headless expect_code 0 "/QUIET /D=" "$setup_exe" /QUIET '/D=C:\Apps\Tessaly' 'D'
[ -f "$drive/Apps/Tessaly D/TessalyTool.exe" ] || fail "/D= did not install into $nsis_win"
headless expect_code 0 "setup.exe /UNINSTALL /QUIET" "$setup_exe" /UNINSTALL /QUIET
[ -d "$drive/Apps/Tessaly D" ] && fail "the uninstall left $nsis_win"
untouched "the /D= install and its removal"

echo "== folders Windows cannot use end 1639 before anything changes"
mkdir -p "$drive/Apps" && echo file >"$drive/Apps/a file"
while IFS='|' read -r what folder; do
    rm -f "$work/refused.log"
    headless expect_code 1639 "$what" "$setup_exe" "/DIR=$folder" /QUIET "/LOG=$(win "$work/refused.log")"
    grep -qF "Install folder \"$folder\" cannot be used" "$work/refused.log" || fail "$what: no log line says why"
    untouched "$what"
done <<'EOF'
a relative folder|Apps\Tessaly
a character Windows refuses|C:\a<b
a file in its place|C:\Apps\a file
a drive that does not exist|Q:\Tessaly
EOF
# With /S as well: the same check, the same code, and no window.
headless expect_code 1639 "/S with a relative folder" "$setup_exe" /S /D=Tessaly
untouched "the refused /S"
[ "$(ls -A "$drive/Apps")" = "a file" ] || fail "a refused run made something in C:\\Apps"
rm -rf "$drive/Apps"

echo "== the wizard: licence, folder typed by the user, launch box"
# A product whose launch program leaves a marker: one line per start.
product=$work/launching
rm -rf "$product" && cp -r "$build/bin/demo" "$product"
cp "$build/bin/proc_args.exe" "$product/PackageFiles/ProgramFiles(x86)/Halvoria/Tessaly/"
marker_win='C:\launch-marker.txt'
marker=$drive/launch-marker.txt
rm -f "$marker" "$marker.done"
python3 - "$product/PackageFiles/SetupScript.xml" "$marker_win" <<'PY'
import re, sys
path, marker = sys.argv[1], sys.argv[2]
text = open(path, encoding='utf-8').read()
text = re.sub(r'<LaunchProgram>.*?</LaunchProgram>', r'<LaunchProgram>$(InstallDir)\\proc_args.exe</LaunchProgram>', text)
text = re.sub(r'<LaunchArguments>.*?</LaunchArguments>', '<LaunchArguments>%s</LaunchArguments>' % marker.replace('\\', '\\\\'), text)
open(path, 'w', encoding='utf-8').write(text)
PY
make_setup "$product" "$work/launching.exe"
title="Tessaly Setup"
chosen_win='C:\Apps\Tessaly Wizard'
# At 150 %, photographed for the README (bin/screenshots/demo_*_144dpi.png).
shots=$build/bin/screenshots && mkdir -p "$shots"
shot() { sleep 0.3; tessaly_driver shot "$title" "$(win "$shots/demo_$1_144dpi.png")" || fail "no screenshot of $1"; }
dpi_key='HKCU\Control Panel\Desktop'
LANG=C.UTF-8 wine reg add "$dpi_key" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
tessaly_run "$work/launching.exe" "/LOG=$(win "$work/wizard.log")" >"$work/wizard.code" &
setup_pid=$!
tessaly_driver wait-window "$title" 60000 && shot welcome
tessaly_driver click "$title" 1011 60000 || fail "no Next button on the welcome page"
tessaly_driver wait-text "$title" "Please read the following licence agreement." 30000 || fail "no licence page"
shot license
grep -q 'without any warranty' <<<"$(tessaly_driver text "$title" 1019)" || fail "the licence page does not show the licence"
[ "$(tessaly_driver enabled "$title" 1011)" = 0 ] || fail "Next is enabled before the licence is accepted"
tessaly_driver click "$title" 1020 10000 || fail "cannot accept the licence"
[ "$(tessaly_driver enabled "$title" 1011)" = 1 ] || fail "Next stays disabled after the licence is accepted"
tessaly_driver click "$title" 1021 10000 || fail "cannot decline the licence"
[ "$(tessaly_driver enabled "$title" 1011)" = 0 ] || fail "Next is enabled after the licence is declined"
tessaly_driver click "$title" 1020 10000 && tessaly_driver click "$title" 1011 10000 || fail "cannot leave the licence page"
tessaly_driver type "$title" 1013 'Apps\relative' || fail "no folder box"
sleep 0.5
[ "$(tessaly_driver enabled "$title" 1002)" = 0 ] || fail "Install is enabled for a relative folder"
grep -q 'full path' <<<"$(tessaly_driver text "$title" 1017)" || fail "no reason is shown for a relative folder"
tessaly_driver type "$title" 1013 "$chosen_win"
sleep 0.5
grep -q 'Space required: [0-9.]* [KMG]B' <<<"$(tessaly_driver text "$title" 1015)" || fail "the space needed is not shown"
grep -q 'Space available: [0-9.]* [KMGT]B' <<<"$(tessaly_driver text "$title" 1016)" || fail "the free space is not shown"
shot folder
tessaly_driver click "$title" 1002 10000 || fail "Install cannot be clicked for $chosen_win"
tessaly_driver wait-text "$title" "Tessaly has been installed." 120000 && shot result
tessaly_driver click "$title" 1005 120000 || fail "no Finish button after the run"
wait $setup_pid
LANG=C.UTF-8 wine reg delete "$dpi_key" /v LogPixels /f >/dev/null 2>&1
[ "$(cat "$work/wizard.code")" = 0 ] || fail "wizard install exit code $(cat "$work/wizard.code")"
[ -f "$drive/Apps/Tessaly Wizard/proc_args.exe" ] || fail "the wizard did not install into the folder typed"
[ -d "$(tessaly_dir)" ] && fail "the wizard install made the default folder"
for _ in $(seq 50); do [ -f "$marker.done" ] && break; sleep 0.2; done
[ "$(grep -c '^args=' "$marker" 2>/dev/null)" = 1 ] || fail "the launch box did not start the program exactly once"
grep -E 'proc_args.exe started' "$work/wizard.log" || fail "the log does not say how the program was started"
expect_code 0 "the wizard product's removal" "$setup_exe" /UNINSTALL /QUIET
[ -d "$drive/Apps/Tessaly Wizard" ] && fail "the uninstall left the wizard's folder"
rm -rf "$drive/Apps" "$marker" "$marker.done"
untouched "the wizard install and its removal"

echo "== /S (the hidden wizard) takes /DIR= too"
expect_code 0 "/S /DIR=" "$setup_exe" /S '/DIR=C:\Apps\Tessaly S'
[ -f "$drive/Apps/Tessaly S/TessalyTool.exe" ] || fail "/S did not install into C:\Apps\Tessaly S"
expect_code 0 "setup.exe /UNINSTALL /QUIET" "$setup_exe" /UNINSTALL /QUIET
[ -d "$drive/Apps/Tessaly S" ] && fail "the uninstall left C:\Apps\Tessaly S"
untouched "the /S install and its removal"
# Last, as in the quiet deployment test: after a removal with the product's
# DLL loaded elsewhere, Wine 8 lets no process of this wineserver session
# create a window; the tests that follow get a fresh persistent wineserver.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1
wine cmd /c exit >/dev/null 2>&1 || true

[ $failures -eq 0 ] && echo "PASS" || echo "$failures failure(s)"
exit $((failures > 0))
