#!/usr/bin/env bash
# A product written in English only, installed on a Chinese (PRC) system:
# the demo with every zh_cn and zh_tw text removed passes the checker with
# warnings only, installs silently under LANG=zh_CN.UTF-8 (the run language
# is Chinese: the record's Language is 0) and reads its English texts there,
# both as a variable ($(IDS_INSTALL_OK) written to the registry) and in the
# uninstall wizard's caption and welcome text. On Windows the same holds on
# any system whose default language is Chinese (PRC).
# Called by ctest with (build dir, source dir); WINEPREFIX and DISPLAY are set
# and a persistent wineserver runs.
. "$(dirname "$0")/lib.sh"

e2e_work e2e-english-only
product=$work/product
cp -r "$build/bin/demo" "$product"
script=$product/PackageFiles/SetupScript.xml
# The demo writes each language's text on a line of its own.
sed -i -E '/^[[:space:]]*<zh_(cn|tw)>.*<\/zh_(cn|tw)>[[:space:]]*$/d' "$script"
grep -q '<zh_' "$script" && { echo "FAIL: Chinese texts left in the English-only script"; exit 1; }
sed -i 's|<Action name="Insall">|&\n    <AddRegister Root="HKEY_LOCAL_MACHINE" SubKey="$(ProductKey)" ValueName="InstalledText" ValueType="REG_SZ" ValueData="$(IDS_INSTALL_OK)"/>|' "$script"

echo "== the checker: English-only texts are warnings"
(cd "$build/bin" && wine scriptcheck.exe "$(winepath -w "$script")") >"$work/check.log" 2>/dev/null
code=$?
tr -d '\r' <"$work/check.log"
[ $code = 0 ] || fail "scriptcheck ended with $code on the English-only script"
grep -q "CustomString has texts in en_us only" "$work/check.log" || fail "no warning about the English-only strings"

make_setup "$product" "$work/setup.exe"

echo "== silent install on a Chinese (PRC) system"
export TESSALY_LANG=zh_CN.UTF-8
code=$(tessaly_run "$work/setup.exe" /S)
[ "$code" = 0 ] || fail "silent install ended with $code"
values=$(tessaly_reg_values 'HKLM\SOFTWARE\Halvoria\Tessaly')
grep -qx 'InstalledText=Tessaly has been installed.' <<<"$values" ||
    fail "the install did not read the English text: $values"
record=$(tessaly_reg_values 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{7C3E58A1-92B4-4D6F-8A1E-5B0C2F9D6E47}')
grep -qx 'Language=0x0' <<<"$record" || fail "the run language was not Chinese (PRC): $record"

echo "== the uninstall wizard shows the English texts"
uninstall_code=$(tessaly_run "$(tessaly_dir)/Uninstall.exe" /S)
[ "$uninstall_code" = 0 ] || fail "the uninstall launcher ended with $uninstall_code"
tessaly_driver wait-text "Tessaly Uninstall" \
    "Tessaly and all of its components will be removed from this computer. Click Uninstall to continue." 60000 ||
    fail "no uninstall wizard with the English caption and welcome text"
[ "$(tessaly_driver text "Tessaly Uninstall" 1004)" = Uninstall ] || fail "the Uninstall button is not labelled in English"
tessaly_driver click "Tessaly Uninstall" 1004 60000 || fail "no Uninstall button to click"
tessaly_driver wait-no-process Uninstallation_ 120000 || fail "the uninstaller copy did not end"
tessaly_driver kill TessalyTool.exe >/dev/null 2>&1 || true
for _ in $(seq 60); do [ -z "$(tessaly_temp_leftovers)" ] && break; sleep 0.5; done
tessaly_reg_exists 'HKLM\SOFTWARE\Halvoria\Tessaly' && fail "the product key is left after the uninstall"
[ -d "$(tessaly_dir)" ] && fail "the installation folder is left after the uninstall"

e2e_verdict
