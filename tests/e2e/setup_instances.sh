#!/usr/bin/env bash
# Setups of one product running at the same time, and runs that were killed:
# - ten rounds of two silent setups started together: exactly one runs, the
#   other ends 1618;
# - an install killed hard (kill -9 of its wine process) leaves its workspace;
#   the next setup removes it, and leaves a running setup's workspace and a
#   link planted under a workspace name alone.
# The product's install list starts a helper that waits for a release file,
# so a running setup stays in its list as long as the test needs. The product
# has no texts: a refused setup shows no message and ends by itself.
# Called by ctest with (build dir, source dir); WINEPREFIX and DISPLAY are set
# and a persistent wineserver runs.
. "$(dirname "$0")/lib.sh"
temp=$(tessaly_temp)

work=$build/e2e-instances
rm -rf "$work" && mkdir -p "$work/product/PackageFiles"
marker=$work/holder.txt
release=$work/release
cat >"$work/product/PackageFiles/SetupScript.xml" <<XML
<?xml version="1.0" encoding="utf-8"?>
<Config>
  <SetupInfo>
    <ProductCode>{0E3A61C2-5B7D-4F08-9C1E-ORVIKTA-INSTANCES}</ProductCode>
    <ProductName>Instances</ProductName>
    <Publisher>Orvikta Tests</Publisher>
    <Version>1.0.0.0</Version>
    <InstallDir>C:\\OrviktaInstances</InstallDir>
  </SetupInfo>
  <CustomString>
    <IDS_MAIN_UI_INSTALL_TITLE><en_us>Instances Setup</en_us></IDS_MAIN_UI_INSTALL_TITLE>
  </CustomString>
  <ActionDescString>
    <StartProcess><en_us>Starting \$[src]</en_us></StartProcess>
  </ActionDescString>
  <Action name="Insall">
    <StartProcess Src="$(winepath -w "$build/bin/proc_args.exe")" CmdLine="$(winepath -w "$marker") hold $(winepath -w "$release")"/>
  </Action>
  <Action name="Install Finish"/>
  <Action name="Uninstall"/>
  <Action name="Uninstall Finish"/>
</Config>
XML
printf 'payload\n' >"$work/product/PackageFiles/LICENSE"
setup=$work/InstancesSetup.exe
# Packed and built as an archive: the script checker would ask for the texts
# this product leaves out on purpose.
(cd "$build/bin" && wine orvpack.exe "$(winepath -w "$work/product/PackageFiles")" "$(winepath -w "$work/product.bin")" &&
    wine setupbuilder.exe --archive "$(winepath -w "$work/product.bin")" setup.exe "$(winepath -w "$setup")") \
    >"$work/builder.log" 2>&1 || { cat "$work/builder.log"; echo "FAIL: cannot build the product's setup"; exit 1; }

holders() { grep -c '^args=' "$marker" 2>/dev/null || echo 0; }
workspaces() { (cd "$temp" && ls -d OrviktaPackage_* 2>/dev/null) || true; }
# wait_for <seconds> <command...>
wait_for() {
    local limit=$(($1 * 10))
    shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
}
holder_running() { [ "$(holders)" -ge 1 ]; }
one_code() { [ -s "$work/a.code" ] || [ -s "$work/b.code" ]; }

echo "== ten rounds of two silent setups started together"
for round in $(seq 10); do
    rm -f "$marker" "$marker.done" "$release" "$work/a.code" "$work/b.code"
    tessaly_run "$setup" /S >"$work/a.code" &
    a=$!
    tessaly_run "$setup" /S >"$work/b.code" &
    b=$!
    wait_for 60 holder_running || fail "round $round: no setup reached its install list"
    # The refused one ends by itself while the other waits in its list.
    wait_for 60 one_code || fail "round $round: neither setup ended while one was holding"
    sleep 0.5 # a second holder, if both had run, would show up by now
    running=$(holders)
    touch "$release"
    wait $a $b
    codes=$(printf '%s\n%s\n' "$(cat "$work/a.code")" "$(cat "$work/b.code")" | sort -n | tr '\n' ' ')
    echo "round $round: exit codes $codes, $running in the install list"
    [ "$codes" = "0 1618 " ] || fail "round $round: exit codes $codes, not one 0 and one 1618"
    [ "$running" = 1 ] || fail "round $round: $running setups ran their install list"
done
wait_for 10 test -z "$(workspaces)" || fail "workspaces left after the rounds: $(workspaces)"

echo "== a killed install leaves its workspace; the next start removes it"
rm -f "$marker" "$release"
wine "$setup" /S &
killed=$!
wait_for 60 holder_running || fail "the install to kill never reached its list"
left=$(workspaces)
[ -n "$left" ] || fail "the running install shows no workspace"
kill -9 "$killed"
wait "$killed" 2>/dev/null
touch "$release" # the helper it started is not part of the setup: let it go
sleep 1
[ "$(workspaces)" = "$left" ] || fail "the killed install's workspace is not there as expected: $(workspaces)"

# A link named like a workspace, pointing at a folder that must stay whole.
mkdir -p "$work/linktarget/inner"
printf 'keep\n' >"$work/linktarget/inner/keep.txt"
# Wine shows a relative link that stays inside the build tree as a reparse
# point (as Windows shows a junction).
planted=$temp/OrviktaPackage_0BADC0DE
rm -rf "$planted" && ln -s "$(realpath --relative-to="$temp" "$work/linktarget")" "$planted"

echo "== a live install keeps its workspace while another setup starts"
rm -f "$marker" "$marker.done" "$release"
tessaly_run "$setup" /S >"$work/live.code" &
live=$!
wait_for 60 holder_running || fail "the live install never reached its list"
# The live one has swept the killed one's workspace at its start.
for w in $left; do [ -e "$temp/$w" ] && fail "the killed install's workspace $w is still there"; done
live_ws=$(workspaces | grep -v 0BADC0DE)
[ "$(echo "$live_ws" | wc -w)" = 1 ] || fail "expected the live install's workspace alone, saw: $live_ws"
code=$(tessaly_run "$setup" /S)
[ "$code" = 1618 ] || fail "a setup beside the live install ended $code, not 1618"
[ -d "$temp/$live_ws/PackageFiles" ] || fail "the live install's workspace was touched"
[ -L "$planted" ] || fail "the planted link was removed"
[ -f "$work/linktarget/inner/keep.txt" ] || fail "the folder behind the planted link was emptied"
touch "$release"
wait $live
[ "$(cat "$work/live.code")" = 0 ] || fail "the live install ended $(cat "$work/live.code")"
rm -f "$planted"
wait_for 10 test -z "$(workspaces)" || fail "workspaces left at the end: $(workspaces)"

echo "== $failures failure(s)"
[ $failures -eq 0 ]
