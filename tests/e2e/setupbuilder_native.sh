#!/usr/bin/env bash
# The setup builder on the build machine: the native builder (build/bin/
# setupbuilder, from the host build) and the Windows one (setupbuilder.exe
# under Wine) write the same bytes for the demo product, compressed and
# stored; the command line's
# help, version, usage errors and exit codes; signing with --sign through
# osslsigncode and a throwaway certificate: the setup and the uninstaller
# packed inside it verify, and the signed setup installs and uninstalls the
# demo product under Wine; --winget writes the manifest of the signed setup.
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
native=$build/bin/setupbuilder
work=$build/e2e-builder
rm -rf "$work" && mkdir -p "$work"
[ -x "$native" ] || { echo "FAIL: no native builder at $native"; exit 1; }

echo "== command line: help, version, usage errors, exit codes"
# expect_exit <code> <text in the output> <arguments...>
expect_exit() {
    local code=$1 text=$2 rc=0
    shift 2
    "$native" "$@" >"$work/cli.out" 2>&1 || rc=$?
    [ "$rc" = "$code" ] || fail "setupbuilder $*: exit $rc, not $code"
    grep -qF -- "$text" "$work/cli.out" || fail "setupbuilder $*: no \"$text\" in: $(cat "$work/cli.out")"
}
expect_exit 0 "usage: setupbuilder [options] <product folder> -o <setup.exe>" --help
expect_exit 0 "setupbuilder 1." --version
expect_exit 1 "no product folder given"
expect_exit 1 "no output given" "$build/bin/demo"
expect_exit 1 "unknown option --frobnicate" --frobnicate "$build/bin/demo" -o "$work/x.exe"
expect_exit 1 "--sign needs a command with {}" --sign "true" "$build/bin/demo" -o "$work/x.exe"
expect_exit 2 "$work/no-such-product/PackageFiles/SetupScript.xml" "$work/no-such-product" -o "$work/x.exe"
expect_exit 2 "cannot read the engine $work/none.exe" --engine "$work/none.exe" "$build/bin/demo" -o "$work/x.exe"
expect_exit 2 "SetupScript.xml: not a Windows program" \
    --engine "$build/bin/demo/PackageFiles/SetupScript.xml" "$build/bin/demo" -o "$work/x.exe"
[ -e "$work/x.exe" ] && fail "a failed build left $work/x.exe"

echo "== native and Windows builders write the same bytes, compressed and stored"
for form in compressed stored; do
    option=; [ $form = stored ] && option=--store
    (cd "$build/bin" && "$native" $option demo -o "$work/native-$form.exe") >"$work/native.log" 2>&1 ||
        { cat "$work/native.log"; fail "the native builder refused the demo product ($form)"; }
    (cd "$build/bin" && wine setupbuilder.exe $option demo -o "$(winepath -w "$work/windows-$form.exe")") \
        >"$work/windows.log" 2>&1 || { cat "$work/windows.log"; fail "the Windows builder refused the demo product ($form)"; }
    cmp "$work/native-$form.exe" "$work/windows-$form.exe" || fail "the native and the Windows builder differ ($form)"
done
cmp -s "$work/native-compressed.exe" "$work/native-stored.exe" && fail "--store made no difference"
# The older form names the engine itself and writes the same program.
"$native" "$build/bin/demo" "$build/bin/setup.exe" "$work/older-form.exe" >/dev/null ||
    fail "the older command-line form fails"
cmp -s "$work/native-compressed.exe" "$work/older-form.exe" || fail "the older command-line form writes other bytes"

echo "== --sign: a failing command stops the build and shows its output"
rc=0
"$native" "$build/bin/demo" -o "$work/unsigned.exe" --sign "echo no key for {} >&2; exit 3" >"$work/sign.out" 2>&1 || rc=$?
[ "$rc" = 2 ] || fail "a failed signing ended the builder with $rc, not 2"
grep -q "no key for $work/unsigned.exe.Uninstall.exe" "$work/sign.out" ||
    fail "the signing command's output is not shown: $(cat "$work/sign.out")"
[ -e "$work/unsigned.exe" ] || [ -e "$work/unsigned.exe.Uninstall.exe" ] && fail "a failed signing left files behind"

echo "== --sign with osslsigncode and a throwaway certificate"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Orvikta Test Signing" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1 ||
    fail "openssl cannot make the test certificate"
sign="osslsigncode sign -certs '$work/cert.pem' -key '$work/key.pem' -n Tessaly -in {} -out {}.signed && mv {}.signed {}"
signed=$work/TessalySigned.exe
rm -rf "$work/winget"
"$native" "$build/bin/demo" -o "$signed" --sign "$sign" --winget "$work/winget" \
    --winget-url https://downloads.example/TessalySigned.exe >"$work/signed.log" 2>&1 ||
    { cat "$work/signed.log"; fail "the builder cannot sign"; }
grep -q "signed $work/TessalySigned.exe.Uninstall.exe" "$work/signed.log" || fail "the uninstaller was not signed"
osslsigncode verify -CAfile "$work/cert.pem" -in "$signed" >"$work/verify.log" 2>&1 ||
    { cat "$work/verify.log"; fail "the signed setup does not verify"; }

echo "== the winget manifest of the signed setup: the schema's fields and types, the hash of the file"
python3 "$source/tests/e2e/winget_manifest.py" "$work/winget" "$signed" InstallerType=exe Scope=machine \
    Architecture=x86 InstallerUrl=https://downloads.example/TessalySigned.exe "ProductCode=$TESSALY_CODE" \
    DisplayVersion=1.2.0.0 Switch.Silent=/QUIET Switch.SilentWithProgress=/S 'Switch.Log=/LOG="<LOGPATH>"' \
    'Switch.InstallLocation=/DIR="<INSTALLPATH>"' \
    'ReturnCodes=1602:cancelledByUser 1603:contactSupport 1618:installInProgress 1639:invalidParameter 3010:rebootRequiredToFinish' ||
    fail "the winget manifest does not pass"
ls "$work/winget" | grep -qx 'Halvoria.Tessaly.installer.yaml' || fail "the manifest is not named Halvoria.Tessaly"
expect_exit 1 "--winget needs --winget-url" "$build/bin/demo" -o "$work/x.exe" --winget "$work/w"

echo "== the signed setup installs; its uninstaller verifies and uninstalls"
code=$(tessaly_run "$signed" /S)
[ "$code" = 0 ] || fail "the signed setup ended with $code"
tessaly_driver wait-window Tessaly 15000 || fail "the install finishing list showed no welcome notice"
installed=$(tessaly_dir)/Uninstall.exe
[ -f "$installed" ] || fail "no Uninstall.exe installed"
osslsigncode verify -CAfile "$work/cert.pem" -in "$installed" >"$work/verify-uninstaller.log" 2>&1 ||
    { cat "$work/verify-uninstaller.log"; fail "the installed uninstaller does not verify"; }
code=$(tessaly_run "$installed" /S)
[ "$code" = 0 ] || fail "the uninstall launcher ended with $code"
tessaly_driver click "Tessaly Uninstall" 1004 60000 || fail "the uninstaller's welcome page was not there to click"
tessaly_driver wait-window Tessaly 30000 || fail "the uninstall finishing list showed no farewell notice"
tessaly_driver wait-no-process Uninstallation_ 120000 || fail "the uninstaller copy did not end"
for _ in $(seq 60); do [ -z "$(tessaly_temp_leftovers)" ] && break; sleep 0.5; done
left=$(tessaly_state; tessaly_temp_leftovers)
[ -z "$left" ] || fail "left after the uninstall:"$'\n'"$left"

[ $failures -eq 0 ] && echo "PASS" || echo "$failures failure(s)"
exit $((failures > 0))
