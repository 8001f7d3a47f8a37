#!/usr/bin/env bash
# A temporary folder whose path the ANSI code page cannot spell: a user name
# such as 临时 on a Western system (ANSI code page 1252). The setup extracts
# its package there, loads the script by its wide path and gives the
# built-in macros the wide path; the UTF-8 demo script takes it as it is, so
# the demo installs and uninstalls. A script in the ANSI code page cannot
# hold $(srcroot) then: that setup fails with 1603 (silently: no message),
# while the same setup installs from an ASCII temporary folder.
# Called by ctest with (build dir, source dir); WINEPREFIX and DISPLAY are set
# and a persistent wineserver runs.
set -uo pipefail
build=$1
source=$2
export TESSALY_BIN=$build/bin
. "$source/scripts/tessaly-state.sh"
# A Western system (ANSI code page 1252), with UTF-8 on the Unix side so the
# Chinese path reaches Wine's programs intact. Whether 1252 is really the ANSI
# code page shows below: the ANSI script cannot take the path.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export TESSALY_LANG=C.UTF-8
tessaly_prepare_prefix

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$build/e2e-nonansi
rm -rf "$work" && mkdir -p "$work"
make_setup() { # product folder, output
    (cd "$build/bin" && wine setupbuilder.exe "$(winepath -w "$1")" setup.exe "$(winepath -w "$2")") \
        >"$work/builder.log" 2>&1 || { cat "$work/builder.log"; fail "the setup builder refused $1"; }
}
utf8_exe=$work/TessalySetup.exe
make_setup "$build/bin/demo" "$utf8_exe"
# The same product with a script in the ANSI code page (no encoding declared).
ansi=$work/demo-ansi
cp -r "$build/bin/demo" "$ansi"
sed -i '1s/ encoding="utf-8"//' "$ansi/PackageFiles/SetupScript.xml"
# orvpack packs it as it is, without the slim uninstaller the setup builder
# would make: this copy installs the setup itself as Uninstall.exe.
sed -i 's/\$(PackageDir)\\Uninstall\.exe/$(srcexe)/' "$ansi/PackageFiles/SetupScript.xml"
grep -q 'Src="$(srcexe)"' "$ansi/PackageFiles/SetupScript.xml" || fail "the copy still takes the builder's uninstaller"
head -1 "$ansi/PackageFiles/SetupScript.xml" | grep -q 'encoding' && fail "the copy still declares an encoding"
ansi_exe=$work/TessalySetup-ansi.exe
(cd "$build/bin" && wine orvpack.exe "$(winepath -w "$ansi/PackageFiles")" "$(winepath -w "$work/ansi.bin")") \
    >/dev/null || fail "orvpack could not pack the ANSI product"
(cd "$build/bin" && wine setupbuilder.exe --archive "$(winepath -w "$work/ansi.bin")" setup.exe \
    "$(winepath -w "$ansi_exe")") >/dev/null || fail "cannot make the ANSI setup"

chinese_temp='C:\users\Public\临时\Temp'
ascii_temp='C:\users\Public\ascii\Temp'
for t in "$chinese_temp" "$ascii_temp"; do mkdir -p "$(winepath -u "$t")"; done
# Wine builds a program's TEMP and TMP from the user's environment in the
# registry (as Windows does), not from the Unix environment.
temp_value() { wine reg query 'HKCU\Environment' /v "$1" 2>/dev/null | tr -d '\r' | awk -F'    ' 'NF >= 4 { print $3 "|" $4 }'; }
original_temp=$(temp_value TEMP)
original_tmp=$(temp_value TMP)
set_value() { # name, type|data
    wine reg add 'HKCU\Environment' /v "$1" /t "${2%%|*}" /d "${2#*|}" /f >/dev/null 2>&1 || fail "cannot set $1"
}
set_temp() {
    set_value TEMP "REG_SZ|$1"
    set_value TMP "REG_SZ|$1"
}
restore_temp() {
    [ -n "$original_temp" ] && set_value TEMP "$original_temp"
    [ -n "$original_tmp" ] && set_value TMP "$original_tmp"
}
trap restore_temp EXIT

installed() { [ -f "$(tessaly_dir)/TessalyTool.exe" ]; }
# The uninstaller's copy shows its welcome page even when silent; it was made
# in the temporary folder of the moment (`uninstall TEMP`).
uninstall() {
    local code rc=0
    code=$(tessaly_run "$(tessaly_dir)/Uninstall.exe" /S)
    [ "$code" = 0 ] || fail "the uninstall launcher ended with $code"
    tessaly_driver wait-window "Tessaly Uninstall" 60000 || fail "no uninstall wizard"
    ls "$(winepath -u "$1")"/Uninstallation_* 2>/dev/null | grep -q '^Uninstallation_.*\.exe$' ||
        fail "the uninstaller's copy is not in $1: the temporary folder was not the one set"
    tessaly_driver click "Tessaly Uninstall" 1004 60000 || rc=$?
    [ $rc -eq 0 ] || { fail "the uninstaller's welcome page was not there to click (driver $rc)"; return; }
    tessaly_driver wait-no-process Uninstallation_ 120000 || fail "the uninstaller copy did not end"
    installed && fail "the uninstall left the product"
}
workspaces_in() { ls "$(winepath -u "$1")" 2>/dev/null | grep -c '^OrviktaPackage_' || true; }

echo "== UTF-8 script, temporary folder outside the ANSI code page"
set_temp "$chinese_temp"
code=$(tessaly_run "$utf8_exe" /S)
[ "$code" = 0 ] || fail "install: exit code $code, not 0"
installed || fail "the product was not installed"
tessaly_driver wait-window Tessaly 15000 || fail "the install finishing list showed no welcome notice"
# The payload came from $(srcroot)PackageFiles below the Chinese folder; the
# workspace is gone again.
left=$(workspaces_in "$chinese_temp")
[ "$left" = 0 ] || fail "$left workspace(s) left in $chinese_temp"
installed && uninstall "$chinese_temp"

echo "== script in the ANSI code page: \$(srcroot) cannot be written, 1603 and nothing installed"
code=$(tessaly_run "$ansi_exe" /S)
[ "$code" = 1603 ] || fail "install: exit code $code, not 1603"
installed && fail "the product was installed"
left=$(workspaces_in "$chinese_temp")
[ "$left" = 0 ] || fail "$left workspace(s) left in $chinese_temp"

echo "== the same setup from an ASCII temporary folder installs"
set_temp "$ascii_temp"
code=$(tessaly_run "$ansi_exe" /S)
[ "$code" = 0 ] || fail "install: exit code $code, not 0"
installed || fail "the product was not installed"
tessaly_driver wait-window Tessaly 15000 || fail "the install finishing list showed no welcome notice"
installed && uninstall "$ascii_temp"
[ -z "$(tessaly_state | grep -v '^process ')" ] || fail "something remains: $(tessaly_state)"

[ $failures -eq 0 ] && echo "PASS" || echo "$failures failure(s)"
exit $((failures > 0))
