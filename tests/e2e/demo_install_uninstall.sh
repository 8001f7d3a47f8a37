#!/usr/bin/env bash
# The demo product, end to end, with the real engine: build its setups (the
# demo and an older release of it) with the setup builder; install silently
# the older release, the demo over it, the demo again and the older release
# over the demo, checking after each what is on the system (files and their
# versions, registration, uninstall record, shortcuts, task, certificate,
# running programs); uninstall through the installed Uninstall.exe /S and check
# that nothing remains; then the same install driven through the wizard.
# Called by ctest with (build dir, source dir); WINEPREFIX and DISPLAY are set
# and a persistent wineserver runs.
set -uo pipefail
build=$1
source=$2
export TESSALY_BIN=$build/bin
. "$source/scripts/tessaly-state.sh"
tessaly_prepare_prefix

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_line() { grep -qE -- "$2" <<<"$1" || fail "missing: $2"; }

work=$build/e2e-demo
rm -rf "$work" && mkdir -p "$work"
build_setup() {
    (cd "$build/bin" && wine setupbuilder.exe "$1" setup.exe "$(winepath -w "$2")") >"$work/builder.log" 2>&1 ||
        { cat "$work/builder.log"; echo "FAIL: the setup builder refused $1"; exit 1; }
}
setup_exe=$work/TessalySetup.exe
old_exe=$work/TessalySetup-1.1.exe
build_setup demo "$setup_exe"
build_setup demo-old "$old_exe"

dir='C:\\Program Files \(x86\)\\Halvoria\\Tessaly'
# check_installed [tool version] [agent version] [core version] [record version] [setup]
check_installed() {
    local tool=${1:-1.2.0.0} agent=${2:-1.2.0.0} core=${3:-1.2.0.0} record=${4:-1.2.0.0} setup=${5:-$setup_exe}
    local state
    state=$(tessaly_state)
    expect_line "$state" "^file $dir\\\\TessalyTool.exe version ${tool//./\\.}$"
    expect_line "$state" "^file $dir\\\\TessalyAgent.exe version ${agent//./\\.}$"
    expect_line "$state" "^file $dir\\\\Res\\\\Logo_Long.bmp$"
    expect_line "$state" "^file $dir\\\\LICENSE$" # no dot anywhere in its workspace path
    expect_line "$state" "^file $dir\\\\Uninstall.exe"
    expect_line "$state" "^file C:\\\\windows\\\\syswow64\\\\TessalyCore.dll version ${core//./\\.}$"
    expect_line "$state" '^registration \(Default\)=.*\\TessalyCore.dll$'
    expect_line "$state" '^record DisplayName=Tessaly$'
    expect_line "$state" '^record Publisher=Halvoria$'
    expect_line "$state" "^record DisplayVersion=${record//./\\.}$"
    expect_line "$state" "^record Language=0x${language_index:-1}$"
    expect_line "$state" "^record UninstallString=\"$dir\\\\Uninstall.exe\"$"
    expect_line "$state" "^record DisplayIcon=\"$dir\\\\Uninstall.exe\"$"
    expect_line "$state" '^settings ServiceUrl=https://tessaly.halvoria.example/service$'
    expect_line "$state" '^shortcut users/Public/Desktop/Tessaly Tool.lnk$'
    expect_line "$state" '^shortcut ProgramData/Microsoft/Windows/Start Menu/Programs/Halvoria Tessaly/Tessaly Tool.lnk$'
    expect_line "$state" '^task Tessaly Update Check$'
    expect_line "$state" '^certificate CA 7ACE180928F4AD6DCEE7053A0FDD823CBAF0B2CB$'
    expect_line "$state" "^process $dir\\\\TessalyAgent.exe$"
    # Wine's zone manager answers E_NOTIMPL to SetZoneMapping, so no mapping
    # exists; on Windows the ZoneMap\Domains key of halvoria.example holds
    # "https"=2. The sink forgives AddTrustedSite, so the run went on: the
    # task, certificate and agent checked above come after it in the list.
    grep -q '^trusted-site' <<<"$state" && fail "a trusted site appeared although Wine cannot map one"
    # The slim uninstaller the builder packed in, not a copy of the whole setup.
    local uninstaller_size
    uninstaller_size=$(stat -c %s "$(tessaly_dir)/Uninstall.exe" 2>/dev/null || echo 0)
    cmp -s "$(tessaly_dir)/Uninstall.exe" "$setup" && fail "Uninstall.exe is a copy of the whole setup"
    [ "$uninstaller_size" -gt 0 ] && [ "$uninstaller_size" -lt $((3 << 20)) ] ||
        fail "Uninstall.exe has $uninstaller_size bytes, not a slim uninstaller under 3 MB"
    [ -z "$(tessaly_temp_leftovers)" ] || fail "the setup left its workspace: $(tessaly_temp_leftovers)"
}

check_removed() {
    local left
    left=$(tessaly_state; tessaly_temp_leftovers)
    [ -z "$left" ] || fail "left after the uninstall:"$'\n'"$left"
}

# uninstall [caption of the uninstall wizard]
uninstall() {
    local title=${1:-Tessaly Uninstall}
    local code
    code=$(tessaly_run "$(tessaly_dir)/Uninstall.exe" /S)
    [ "$code" = 0 ] || fail "the uninstall launcher ended with $code"
    # Silent or not, the copy shows its welcome page and waits for the click;
    # the driver refuses (exit 3) a page that exists but nobody can see.
    local rc=0
    tessaly_driver click "$title" 1004 60000 || rc=$?
    [ $rc -eq 0 ] || { fail "the uninstaller's welcome page was not there to click (driver $rc)"; return; }
    tessaly_driver wait-window Tessaly 30000 || fail "the uninstall finishing list showed no farewell notice"
    tessaly_driver wait-no-process Uninstallation_ 120000 || fail "the uninstaller copy did not end"
    for _ in $(seq 60); do [ -z "$(tessaly_temp_leftovers)" ] && break; sleep 0.5; done
}

# silent_install setup [expected exit code]
silent_install() {
    local code
    code=$(tessaly_run "$1" /S)
    [ "$code" = "${2:-0}" ] || fail "silent install of $(basename "$1"): exit code $code, not ${2:-0}"
}

echo "== silent install of the older release"
silent_install "$old_exe"
tessaly_driver wait-window Tessaly 15000 || fail "the install finishing list showed no welcome notice"
check_installed 1.1.0.0 1.1.0.0 1.1.0.0 1.1.0.0 "$old_exe"

echo "== the demo over it: newer files replace the older ones"
silent_install "$setup_exe"
check_installed

echo "== the same setup again, silent: no question"
silent_install "$setup_exe"
check_installed

echo "== the older release over the demo: CmpVer keeps the newer agent and component"
silent_install "$old_exe"
check_installed 1.1.0.0 1.2.0.0 1.2.0.0 1.1.0.0 "$old_exe"

echo "== uninstall through Uninstall.exe /S"
uninstall
check_removed

echo "== interactive install through the wizard, on a Chinese (PRC) system"
# The uninstall's farewell notice is TessalyTool.exe with a window: an
# interactive install would ask to close it (tests/e2e/close_programs.sh).
tessaly_driver wait-no-window Tessaly 15000 || fail "the farewell notice stays open"
# LANG sets Wine's system default language per process (zh_CN -> 0x0804).
export TESSALY_LANG=zh_CN.UTF-8
tessaly_run "$setup_exe" >"$work/interactive.code" &
setup_pid=$!
# Welcome, licence (accepted), folder (the default kept), then Install; the
# result page's launch box is cleared: the launch has a test of its own.
for step in 1011 1020 1011 1002; do
    tessaly_driver click "Tessaly 安装向导" $step 60000 || fail "no control $step to click on the way to Install"
done
tessaly_driver click "Tessaly 安装向导" 1022 120000 || fail "no launch box after the run"
tessaly_driver click "Tessaly 安装向导" 1005 120000 || fail "no Finish button after the run"
wait $setup_pid
[ "$(cat "$work/interactive.code")" = 0 ] || fail "interactive install exit code $(cat "$work/interactive.code")"
language_index=0 check_installed
uninstall "Tessaly 卸载向导"
check_removed
unset TESSALY_LANG

echo "== a second instance of the same product during an install"
# second_instance <expect refused: 1 or 0>
second_instance() {
    tessaly_run "$setup_exe" >"$work/first.code" &
    local first=$!
    tessaly_driver wait-window "Tessaly Setup" 60000 || fail "the first setup shows no wizard"
    tessaly_run "$setup_exe" >"$work/second.code" &
    local second=$!
    if [ "$1" = 1 ]; then
        tessaly_driver answer "Tessaly Setup" "Another Tessaly setup is already running." 1 60000 ||
            fail "the second setup did not say that another one runs"
        wait $second
        [ "$(cat "$work/second.code")" = 1618 ] || fail "second instance exit code $(cat "$work/second.code"), not 1618"
    else
        local count=0
        for _ in $(seq 100); do
            count=$(tessaly_driver count "Tessaly Setup")
            [ "$count" = 2 ] && break
            sleep 0.2
        done
        [ "$count" = 2 ] || fail "expected the second wizard beside the first (Wine outcome), saw $count"
        tessaly_driver click "Tessaly Setup" 1003 30000 || fail "cannot cancel a setup"
        while [ "$(tessaly_driver count "Tessaly Setup")" = 2 ]; do sleep 0.2; done
    fi
    tessaly_driver click "Tessaly Setup" 1003 30000 || fail "cannot cancel the first setup"
    wait $first $second
    [ "$(cat "$work/first.code")" = 1602 ] || fail "cancelled setup exit code $(cat "$work/first.code"), not 1602"
    check_removed
}
# Windows XP keeps the product's mutex in "Global", where Wine names it too:
# the second setup is refused (the version set for this program only).
appdefaults='HKCU\Software\Wine\AppDefaults\TessalySetup.exe'
LANG=C.UTF-8 wine reg add "$appdefaults" /v Version /d winxp /f >/dev/null 2>&1
second_instance 1
LANG=C.UTF-8 wine reg delete "$appdefaults" /f >/dev/null 2>&1
# On the default prefix (Windows 7) the mutex belongs in the private
# namespace, which Wine lacks: it falls back to the same "Global" name, so the
# second setup is refused as well. Windows 7 and later refuse it through the
# private namespace.
second_instance 1

echo "== /REPAIR and /UPGRADE: no list of their own, the failure text, nothing changed"
for mode in /REPAIR /UPGRADE; do
    tessaly_run "$setup_exe" $mode >"$work/mode.code" &
    pid=$!
    tessaly_driver click "Tessaly Uninstall" 1004 60000 || fail "$mode: no Uninstall button"
    tessaly_driver wait-text "Tessaly Uninstall" "Tessaly could not be removed completely." 60000 ||
        fail "$mode: no failure text"
    tessaly_driver click "Tessaly Uninstall" 1005 30000 || fail "$mode: no Finish button"
    wait $pid
    [ "$(cat "$work/mode.code")" = 1603 ] || fail "$mode: exit code $(cat "$work/mode.code"), not 1603 (the run failed)"
    check_removed
done

echo "== broken packages: failure exit code, nothing installed, no workspace left"
head -c 4096 /dev/urandom >"$work/corrupt.bin"
bad=$work/demo-badmacro
cp -r "$build/bin/demo" "$bad"
printf '<!-- $(NoSuchMacro) -->\n' >>"$bad/PackageFiles/SetupScript.xml"
(cd "$build/bin" && wine orvpack.exe "$(winepath -w "$bad/PackageFiles")" "$(winepath -w "$work/badmacro.bin")") ||
    fail "orvpack could not pack the broken product"
for archive in corrupt badmacro; do
    (cd "$build/bin" && wine setupbuilder.exe --archive "$(winepath -w "$work/$archive.bin")" setup.exe \
        "$(winepath -w "$work/$archive.exe")") >/dev/null || fail "cannot make the $archive setup"
    silent_install "$work/$archive.exe" 1603
    check_removed
done

echo "== a payload file in use during the install: replaced at restart, 3010"
silent_install "$old_exe"
wine "$build/bin/fileholder.exe" 'C:\windows\syswow64\TessalyCore.dll' &
sleep 2
silent_install "$setup_exe" 3010
tessaly_driver kill fileholder.exe
wine wineboot -r >/dev/null 2>&1
check_installed
uninstall
check_removed

[ $failures -eq 0 ] && echo "PASS" || echo "$failures failure(s)"
exit $((failures > 0))
