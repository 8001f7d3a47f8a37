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
# A Western system: ANSI code page 1252.
export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
export TESSALY_LANG=en_US.UTF-8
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
head -1 "$ansi/PackageFiles/SetupScript.xml" | grep -q 'encoding' && fail "the copy still declares an encoding"
ansi_exe=$work/TessalySetup-ansi.exe
(cd "$build/bin" && wine orvpack.exe "$(winepath -w "$ansi/PackageFiles")" "$(winepath -w "$work/ansi.bin")") \
    >/dev/null || fail "orvpack could not pack the ANSI product"
(cd "$build/bin" && wine setupbuilder.exe --archive "$(winepath -w "$work/ansi.bin")" setup.exe \
    "$(winepath -w "$ansi_exe")") >/dev/null || fail "cannot make the ANSI setup"

chinese_temp='C:\users\Public\临时\Temp'
ascii_temp='C:\users\Public\ascii\Temp'
for t in "$chinese_temp" "$ascii_temp"; do mkdir -p "$(winepath -u "$t")"; done
# The programs take TEMP and TMP from the environment they are started with.
with_temp() {
    local temp=$1
    shift
    TEMP=$temp TMP=$temp "$@"
}
seen=$(with_temp "$chinese_temp" wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
[ "$seen" = "$chinese_temp" ] || fail "the prefix does not take TEMP from the environment (got '$seen')"

installed() { [ -f "$(tessaly_dir)/TessalyTool.exe" ]; }
uninstall() {
    local code
    code=$(with_temp "$1" tessaly_run "$(tessaly_dir)/Uninstall.exe" /S)
    [ "$code" = 0 ] || fail "silent uninstall with TEMP $1: exit code $code"
    tessaly_driver wait-no-process Uninstallation_ 120000 || fail "the uninstaller copy did not end"
    installed && fail "uninstall with TEMP $1 left the product"
}

echo "== UTF-8 script, temporary folder outside the ANSI code page"
code=$(with_temp "$chinese_temp" tessaly_run "$utf8_exe" /S)
[ "$code" = 0 ] || fail "install: exit code $code, not 0"
installed || fail "the product was not installed"
# The workspace was made below the Chinese folder and is gone again.
left=$(ls "$(winepath -u "$chinese_temp")" | grep -c '^OrviktaPackage_' || true)
[ "$left" = 0 ] || fail "$left workspace(s) left in $chinese_temp"
installed && uninstall "$chinese_temp"

echo "== script in the ANSI code page: \$(srcroot) cannot be written, 1603 and nothing installed"
code=$(with_temp "$chinese_temp" tessaly_run "$ansi_exe" /S)
[ "$code" = 1603 ] || fail "install: exit code $code, not 1603"
installed && fail "the product was installed"

echo "== the same setup from an ASCII temporary folder installs"
code=$(with_temp "$ascii_temp" tessaly_run "$ansi_exe" /S)
[ "$code" = 0 ] || fail "install: exit code $code, not 0"
installed || fail "the product was not installed"
installed && uninstall "$ascii_temp"
[ -z "$(tessaly_state | grep -v '^process ')" ] || fail "something remains: $(tessaly_state)"

[ $failures -eq 0 ] && echo "PASS" || echo "$failures failure(s)"
exit $((failures > 0))
