#!/usr/bin/env bash
# Unattended deployment of the demo product, as SCCM, Intune or winget run it:
# "setup.exe /QUIET /LOG=..." and "Uninstall.exe /QUIET" with no display at
# all (Wine without DISPLAY creates no window, like a service's session without
# a desktop; a /S install needs none either); the launcher's exit code is its
# copy's (0, 1603, 3010); the log holds every action with its code; a killed
# run leaves the log up to the action that was running; a silent second
# instance ends 1618 at once;
# "setup.exe /UNINSTALL" from the distribution folder keeps that setup.exe.
# Called by ctest with (build dir, source dir); WINEPREFIX and DISPLAY are set
# and a persistent wineserver runs.
. "$(dirname "$0")/lib.sh"

e2e_work e2e-quiet
# Workspaces and uninstaller copies that earlier runs in this prefix left
# would count as this test's leftovers.
(cd "$(tessaly_temp)" && rm -rf OrviktaPackage_* Uninstallation_*)
display=$DISPLAY
# variant <name> <list name> <position> <action element>: the demo product
# with one more action at that position (1-based) of that list.
variant() {
    rm -rf "$work/$1" && cp -r "$build/bin/demo" "$work/$1"
    python3 - "$work/$1/PackageFiles/SetupScript.xml" "$2" "$3" "$4" <<'PY'
import sys
path, name, position, element = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
lines = open(path, encoding='utf-8').read().split('\n')
start = lines.index('  <Action name="%s">' % name)
actions = [i for i in range(start + 1, len(lines)) if lines[i].startswith('    <') and not lines[i].startswith('    <!--')]
lines.insert(actions[position - 1], '    ' + element)
open(path, 'w', encoding='utf-8').write('\n'.join(lines))
PY
    make_setup "$work/$1" "$work/$1.exe"
}

setup_exe=$work/TessalySetup.exe
make_setup "$build/bin/demo" "$setup_exe"
variant failing-removal Uninstall 1 '<StartProcess Src="C:\no\such\program.exe"/>'
# A product that has a Repair list (an empty one is enough).
rm -rf "$work/with-repair" && cp -r "$build/bin/demo" "$work/with-repair"
sed -i 's|</Config>|<Action name="Repair"/></Config>|' "$work/with-repair/PackageFiles/SetupScript.xml"
make_setup "$work/with-repair" "$work/with-repair.exe"
# The demo versioned with three parts, as most products are.
rm -rf "$work/three-part" && cp -r "$build/bin/demo" "$work/three-part"
sed -i 's|<Version>[^<]*</Version>|<Version>2.4.1</Version>|' "$work/three-part/PackageFiles/SetupScript.xml"
make_setup "$work/three-part" "$work/three-part.exe"
variant stalled-install Insall 6 \
    "<StartProcess Src=\"$(win "$build/bin/fileholder.exe")\" CmdLine=\"C:\\windows\\syswow64\\kernel32.dll\"/>"

removed() {
    for _ in $(seq 60); do [ -z "$(tessaly_temp_leftovers)" ] && break; sleep 0.5; done
    local left
    left=$(tessaly_state; tessaly_temp_leftovers)
    [ -z "$left" ] || fail "left after $1:"$'\n'"$left"
}
record() { tessaly_reg_values "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$TESSALY_CODE"; }
# Copies of the setup that the uninstall moved aside and did not delete.
parked_setups() {
    local f
    for f in "$(tessaly_drive)"/windows/temp/_@*.tmp; do
        [ -f "$f" ] && cmp -s "$f" "$setup_exe" && echo "$f"
    done
}
pending() {
    LANG=C.UTF-8 wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' \
        /v PendingFileRenameOperations 2>/dev/null | tr -d '\r'
}

echo "== a silent second instance ends 1618 at once, without a window"
appdefaults='HKCU\Software\Wine\AppDefaults\TessalySetup.exe'
# Windows XP keeps the product's mutex in "Global", where Wine names it too.
LANG=C.UTF-8 wine reg add "$appdefaults" /v Version /d winxp /f >/dev/null 2>&1
tessaly_run "$setup_exe" "/LOG=$(win "$work/first.log")" >"$work/first.code" &
first=$!
tessaly_driver wait-window "Tessaly Setup" 60000 || { fail "the first setup shows no wizard"; cat "$work/first.log"; }
for switch in /S /QUIET; do
    start=$(date +%s%N)
    code=$(timeout 60 bash -c '. "$1/scripts/tessaly-state.sh"; tessaly_run "$2" "$3"' _ "$source" "$setup_exe" $switch)
    elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
    echo "second instance $switch: exit ${code:-none} after $elapsed ms"
    [ "$code" = 1618 ] || fail "second instance with $switch: exit code ${code:-none (still waiting)}, not 1618"
    [ "$(tessaly_driver count "Tessaly Setup")" = 1 ] || fail "the second instance with $switch showed a window"
done
tessaly_driver click "Tessaly Setup" 1003 30000 || fail "cannot cancel the first setup"
wait $first
[ "$(cat "$work/first.code")" = 1602 ] || fail "cancelled setup exit code $(cat "$work/first.code"), not 1602"
LANG=C.UTF-8 wine reg delete "$appdefaults" /f >/dev/null 2>&1
removed "the second-instance runs"

echo "== /? lists the switches that work and the exit codes; with /QUIET it shows nothing"
headless expect_code 0 "/QUIET /?" "$setup_exe" /QUIET /?
# help_text <setup>: the text its /HELP window shows, closed again with OK (1).
help_text() {
    tessaly_run "$1" /HELP >"$work/help.code" &
    local help=$!
    tessaly_driver wait-window Setup 30000 || fail "no help window"
    tessaly_driver texts Setup
    tessaly_driver answer Setup OK 1 5000 || fail "cannot close the help window"
    wait $help
    [ "$(cat "$work/help.code")" = 0 ] || fail "/HELP exit code $(cat "$work/help.code")"
}
help=$(help_text "$setup_exe")
for word in /QUIET /LOG= /DIR= /UNINSTALL 'Exit codes:' '3010: success' '1603: failed' 1618; do
    grep -qF -- "$word" <<<"$help" || fail "the help does not list $word"
done
# The demo's script has no Repair or Upgrade list: those switches would fail.
grep -qE -- '/REPAIR|/UPGRADE' <<<"$help" && fail "the demo's help offers /REPAIR or /UPGRADE"
grep -qE -- '^/REPAIR$' <<<"$(help_text "$work/with-repair.exe")" ||
    fail "the help of a product with a Repair list does not offer /REPAIR"
removed "/?"

echo "== no desktop: a /S install needs no window: it installs as /QUIET does"
headless expect_code 0 "/S without a desktop" "$setup_exe" /S "/LOG=$(win "$work/nodesktop.log")"
grep -qE '^file .*\\TessalyTool.exe version 1\.2\.0\.0' <<<"$(tessaly_state)" || fail "/S without a desktop installed nothing"
headless expect_code 0 "setup.exe /UNINSTALL /QUIET after /S" "$setup_exe" /UNINSTALL /QUIET
removed "the /S install and its removal"

echo "== no desktop: setup.exe /QUIET installs"
start=$(date +%s%N)
headless expect_code 0 "setup.exe /QUIET" "$setup_exe" /QUIET "/LOG=$(win "$work/install.log")"
echo "quiet install: $(( ($(date +%s%N) - start) / 1000000 )) ms"
state=$(tessaly_state)
# EstimatedSize is $(PackageSizeKB): the package holds the product folder's
# PackageFiles and the uninstaller the builder made (installed unchanged).
package_bytes=$(( $(find "$build/bin/demo/PackageFiles" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }') +
                  $(stat -c %s "$(tessaly_dir)/Uninstall.exe") ))
estimated=$(printf '0x%x' $(( (package_bytes + 1023) / 1024 )))
for line in 'file .*\\TessalyTool.exe version 1\.2\.0\.0' 'file .*\\Uninstall.exe' 'record DisplayVersion=1\.2\.0\.0' \
    'record QuietUninstallString="C:\\Program Files \(x86\)\\Halvoria\\Tessaly\\Uninstall.exe" /QUIET' \
    "record EstimatedSize=$estimated" 'shortcut users/Public/Desktop/Tessaly Tool.lnk' 'certificate CA '; do
    grep -qE -- "^$line" <<<"$state" || fail "not installed: $line"
done
[ -z "$(tessaly_temp_leftovers)" ] || fail "the quiet install left $(tessaly_temp_leftovers)"

echo "== its log: every action of the list with its code, and the exit code"
total=$(sed -n 's/.*List Insall: \([0-9]*\) actions.*/\1/p' "$work/install.log")
ended=$(grep -cE 'Action end: Insall [0-9]+/[0-9]+ [A-Za-z]+ ".*" -> [0-9]+ \(0x[0-9A-F]{8}\) .*; [0-9]+ ms' "$work/install.log")
[ -n "$total" ] && [ "$total" -ge 20 ] && [ "$ended" = "$total" ] ||
    fail "the log has $ended action lines with a code for a list of ${total:-?} actions"
for pattern in 'Command line: .*/QUIET' 'Mode: Install; silent 1, quiet 1' 'System: Windows [0-9.]+, 64-bit system' \
    'Package prepared in [0-9]+ ms: resource 170 of [0-9]+ bytes, [0-9]+ files' \
    'Product: code \{7C3E58A1-92B4-4D6F-8A1E-5B0C2F9D6E47\}, name "Tessaly", .*version 1\.2\.0\.0' \
    'Installed version: not installed; installing without a question \(/QUIET\)' \
    'AddTrustedSite .* -> 2147500033 \(0x80004001\) .*forgiven: the list goes on' \
    'Action end: Install Finish 1/1 StartProcess' '==== Exit code 0 \(success\); total time'; do
    grep -qE -- "$pattern" "$work/install.log" || fail "the install log lacks: $pattern"
done
iconv -f UTF-8 -t UTF-8 "$work/install.log" >/dev/null || fail "the log is not UTF-8"

echo "== again, same version installed: /QUIET asks nothing and installs over it, log appended"
headless expect_code 0 "setup.exe /QUIET over itself" "$setup_exe" /QUIET "/LOG=$(win "$work/install.log")"
[ "$(grep -c '==== Exit code 0' "$work/install.log")" = 2 ] || fail "the second run was not appended to the log"
grep -q 'Installed version: the same version is installed; installing without a question' "$work/install.log" ||
    fail "the log does not say what was decided about the installed version"

echo "== the README's Intune command line, through cmd, on a prefix without the log's folder"
rm -rf "$(tessaly_drive)/ProgramData/Product"
# In a batch file, as a deployment tool's command runs: the quotes reach the
# setup as written (wine would escape them in an argument from this shell).
printf '%s\r\n' '@echo off' 'start /wait TessalySetup.exe /QUIET /LOG="%ProgramData%\Product\install.log"' \
    'echo %ERRORLEVEL%' >"$work/intune.cmd"
code=$(cd "$work" && headless wine cmd /c intune.cmd 2>/dev/null | tr -d '\r' | tail -n 1)
[ "$code" = 0 ] || fail "the Intune command line: exit code $code"
grep -q '==== Exit code 0 (success)' "$(tessaly_drive)/ProgramData/Product/install.log" 2>/dev/null ||
    fail "the Intune command line wrote no log into a folder that did not exist"
rm -rf "$(tessaly_drive)/ProgramData/Product"

echo "== no desktop: Uninstall.exe /QUIET waits for its copy and removes everything"
start=$(date +%s%N)
headless expect_code 0 "Uninstall.exe /QUIET" "$(tessaly_dir)/Uninstall.exe" /QUIET "/LOG=$(win "$work/uninstall.log")"
echo "quiet uninstall through the launcher: $(( ($(date +%s%N) - start) / 1000000 )) ms"
[ "$(tessaly_driver processes | grep -ci Uninstallation_)" = 0 ] || fail "the copy still runs after the launcher ended"
removed "Uninstall.exe /QUIET"
[ ! -d "$(tessaly_dir)" ] || fail "the install folder is still there"
sleep 1
[ -z "$(parked_setups)" ] || fail "the running uninstaller, moved aside, was not deleted: $(parked_setups)"
grep -qE 'Mode: Uninstall; silent 1, quiet 1, launched as copy 1' "$work/uninstall.log" || fail "the copy did not log"
grep -qE 'Uninstaller copy .*Uninstallation_[0-9A-F]{8}\.exe ended with 0' "$work/uninstall.log" ||
    fail "the launcher did not log its copy's end"

echo "== a three-part version: the record reads 2.4.1, and the same setup finds the same version"
headless expect_code 0 "the three-part version's install" "$work/three-part.exe" /QUIET "/LOG=$(win "$work/three.log")"
grep -q '^DisplayVersion=2\.4\.1$' <<<"$(record)" || fail "the record's DisplayVersion is not 2.4.1: $(record | grep Version)"
headless expect_code 0 "the three-part version over itself" "$work/three-part.exe" /QUIET "/LOG=$(win "$work/three.log")"
grep -q 'Installed version: the same version is installed' "$work/three.log" ||
    fail "2.4.1 installed does not count as the same version as 2.4.1"
headless expect_code 0 "the three-part version's removal" "$work/three-part.exe" /UNINSTALL /QUIET
removed "the three-part version"

echo "== a failing uninstall list: Uninstall.exe /QUIET ends 1603 and the product stays"
headless expect_code 0 "the failing product's install" "$work/failing-removal.exe" /QUIET
headless expect_code 1603 "Uninstall.exe /QUIET of a failing list" "$(tessaly_dir)/Uninstall.exe" /QUIET \
    "/LOG=$(win "$work/failing.log")"
grep -q 'DisplayVersion=1.2.0.0' <<<"$(record)" || fail "the failed uninstall removed the uninstall record"
grep -qE 'Action end: Uninstall 1/[0-9]+ StartProcess .* -> [23] \(0x0000000[23]\) .*not forgiven: the list stops' \
    "$work/failing.log" || fail "the log does not show the failing action"

echo "== setup.exe /UNINSTALL /QUIET from the distribution folder removes the product and keeps setup.exe"
headless expect_code 0 "setup.exe /UNINSTALL /QUIET" "$setup_exe" /UNINSTALL /QUIET
removed "setup.exe /UNINSTALL /QUIET"
sleep 2
[ -f "$setup_exe" ] || fail "setup.exe /UNINSTALL deleted the setup.exe it was started from"
grep -qi 'TessalySetup.exe' <<<"$(pending)" && fail "setup.exe /UNINSTALL queued its setup.exe for deletion at restart"

echo "== a run killed halfway: the log ends with the action that was running"
rm -f "$work/killed.log"
(unset DISPLAY; exec wine "$work/stalled-install.exe" /QUIET "/LOG=$(win "$work/killed.log")") &
setup_pid=$!
for _ in $(seq 300); do grep -q 'Action start: Insall 6/' "$work/killed.log" 2>/dev/null && break; sleep 0.2; done
kill -9 $setup_pid
wait $setup_pid 2>/dev/null
last=$(tail -n 1 "$work/killed.log" | tr -d '\r')
grep -qE 'Action start: Insall 6/[0-9]+ StartProcess ".*fileholder.exe' <<<"$last" ||
    fail "the killed run's log ends with: $last"
grep -q '==== Exit code' "$work/killed.log" && fail "the killed run logged an exit code"
tessaly_driver kill fileholder.exe
# What the killed run left: its workspace and the first five actions' work.
(cd "$(tessaly_temp)" && rm -rf OrviktaPackage_*)
headless expect_code 0 "setup.exe /UNINSTALL /QUIET after the kill" "$setup_exe" /UNINSTALL /QUIET
removed "the clean-up after the killed run"

echo "== a product file in use: Uninstall.exe /QUIET ends 3010"
headless expect_code 0 "setup.exe /QUIET" "$setup_exe" /QUIET
wine "$build/bin/fileholder.exe" 'C:\windows\syswow64\TessalyCore.dll' &
sleep 2
headless expect_code 3010 "Uninstall.exe /QUIET with a busy file" "$(tessaly_dir)/Uninstall.exe" /QUIET \
    "/LOG=$(win "$work/busy.log")"
grep -qi 'At the next restart: delete .*_@' "$work/busy.log" || fail "the log does not name the file left for the restart"
tessaly_driver kill fileholder.exe
wine wineboot -r >/dev/null 2>&1
removed "the uninstall with a busy file and a restart"

e2e_verdict
