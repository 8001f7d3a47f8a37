#!/usr/bin/env bash
# The checker and the builder as a packager calls them: --help and --version,
# a table of small scripts with the lines expected in the report (printed,
# so the log shows the checker's own words), the note when the package files
# cannot be checked, and a payload file name Windows cannot hold.
# Called by ctest with (build dir, source dir); WINEPREFIX is set.
set -uo pipefail
build=$1
bin=$build/bin

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$build/e2e-scriptcheck
rm -rf "$work" && mkdir -p "$work"

# scriptcheck ARGS... : its output (CR removed) in $out, its exit code in $code
scriptcheck() {
    (cd "$work" && wine "$bin/scriptcheck.exe" "$@") >"$work/out.txt" 2>&1
    code=$?
    out=$(tr -d '\r' <"$work/out.txt" | grep -v '^[0-9a-f]*:err:')
}

echo "== scriptcheck --help / --version"
scriptcheck --help
[ "$code" = 0 ] || fail "--help ended with $code"
grep -q '^usage: scriptcheck \[--product-folder DIR\] SetupScript.xml' <<<"$out" || fail "--help printed: $out"
scriptcheck --version
[ "$code" = 0 ] && grep -q '^scriptcheck [0-9]' <<<"$out" || fail "--version printed: $out ($code)"
scriptcheck --nonsense
[ "$code" = 2 ] || fail "an unknown option ended with $code"

# A sound English-only script; each case replaces one line of it.
base() {
    cat <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<Config>
  <SetupInfo><ProductCode>{P}</ProductCode><ProductName>P</ProductName><Publisher>H</Publisher><Version>1.0.0.0</Version><InstallDir>$(pf32)\P</InstallDir></SetupInfo>
  <CustomString>
XML
    for key in IDS_MAIN_UI_INSTALL_TITLE IDS_MAIN_UI_UNINSTALL_TITLE IDS_WELCOME_INSTALL IDS_WELCOME_UNINSTALL \
        IDS_BTN_INSTALL IDS_BTN_UNINSTALL IDS_BTN_CANCEL IDS_BTN_FININSH IDS_INSTANCE_EXISTED \
        IDS_INSTAL_EQUAL_WARNING IDS_INSTAL_HIGHER_WARNING IDS_TIP_INSTALLING_PRODUCT \
        IDS_TIP_UNINSTALLING_PRODUCT IDS_INSTALL_OK IDS_INSTALL_FAILED IDS_UNINSTALL_OK IDS_UNINSTALL_FAILED \
        IDS_NEED_ADMIN; do
        echo "    <$key><en_us>text</en_us></$key>"
    done
    cat <<'XML'
  </CustomString>
  <ActionDescString><File><en_us>Copying $[src]</en_us></File><DelDir><en_us>Deleting $[src]</en_us></DelDir></ActionDescString>
  <Action name="Insall">
    <File Src="$(srcexe)" Dest="$(InstallDir)\Uninstall.exe"/>
    <File Src="$(srcroot)PackageFiles\App\*" Dest="$(InstallDir)\*"/>
  </Action>
  <Action name="Install Finish"/>
  <Action name="Uninstall">
    <DelDir Src="$(InstallDir)" CheckIsEmpty="false"/>
  </Action>
  <Action name="Uninstall Finish"/>
</Config>
XML
}

# case NAME 'sed expression' EXPECTED-CODE 'expected line (extended regex)'...
case_() {
    local name=$1 edit=$2 expected=$3
    shift 3
    mkdir -p "$work/$name"
    base | sed -E "$edit" >"$work/$name/SetupScript.xml"
    echo "== $name"
    scriptcheck "$name\\SetupScript.xml"
    echo "$out"
    [ "$code" = "$expected" ] || fail "$name: exit code $code, not $expected"
    local line
    for line in "$@"; do
        grep -qE -- "$line" <<<"$out" || fail "$name: no line matching: $line"
    done
}

script='[^:]*SetupScript.xml'
case_ unknown-attribute 's|CheckIsEmpty="false"|CheckIsEmty="false"|' 0 \
    "^$script:31: warning: DelDir: unknown attribute CheckIsEmty is ignored \(did you mean CheckIsEmpty\?\)$"
case_ bad-boolean 's|CheckIsEmpty="false"|CheckIsEmpty="no"|' 1 \
    "^$script:31: error: DelDir: CheckIsEmpty=\"no\" is not a boolean \(true or false\); the engine reads it as false$"
case_ source-for-src 's|<File Src="\$\(srcexe\)"|<File Source="$(srcexe)"|' 1 \
    "^$script:26: warning: File: unknown attribute Source is ignored \(did you mean Src\?\)$" \
    "^$script:26: error: File: required attribute Src is missing \(the element has Source\)$"
case_ unclosed-macro 's|\$\(InstallDir\)\\Uninstall.exe|$(InstallDir\\Uninstall.exe|' 1 \
    "^$script:26: error: unclosed macro \"\\\$\(InstallDir\\\\Uninstall.exe\": \"\\\$\(\" without a closing \"\)\" on its line$"
case_ near-miss-string 's|IDS_BTN_FININSH|IDS_BTN_FINISH|g' 1 \
    "^$script:4: error: string IDS_BTN_FININSH is missing in zh_cn, zh_tw and en_us \(IDS_BTN_FINISH at line 12 is spelled differently\)$" \
    "^$script:12: warning: string IDS_BTN_FINISH is not one the engine reads \(did you mean IDS_BTN_FININSH\?\)$"
case_ english-only 's|^$||' 0 \
    "^$script:4: warning: CustomString has texts in en_us only; zh_cn and zh_tw systems show the en_us texts\. A product made for fewer languages declares them in SetupInfo, such as <Languages>en_us</Languages>$"
# The product says it is English only: the checker has nothing to say.
case_ english-only-declared 's|<Version>|<Languages>en_us</Languages><Version>|' 0 \
    "^$script: 0 error\(s\), 0 warning\(s\)$"
case_ skipped-package-check 's|^$||' 0 \
    "^$script:0: note: package files are not checked: the script is not in a folder named PackageFiles, so its product folder is unknown \(name it with --product-folder\)$"

echo "== the package check runs in a product folder"
mkdir -p "$work/product/PackageFiles"
base >"$work/product/PackageFiles/SetupScript.xml"
scriptcheck 'product\PackageFiles\SetupScript.xml'
echo "$out"
[ "$code" = 1 ] || fail "a missing package folder passed ($code)"
grep -qE '^[^:]*:27: error: File: Src names PackageFiles\\App \(a folder\), which the product folder does not hold$' \
    <<<"$out" || fail "no error for the missing package folder App"
grep -q 'note:' <<<"$out" && fail "a note although the package files were checked"
mkdir -p "$work/product/PackageFiles/App"
echo data >"$work/product/PackageFiles/App/readme.txt"
scriptcheck 'product\PackageFiles\SetupScript.xml'
[ "$code" = 0 ] || fail "the complete product folder did not pass: $out"

echo "== a payload file name Windows cannot hold"
echo data >"$work/product/PackageFiles/App/LICENSE."
out=$(cd "$bin" && wine setupbuilder.exe "$(winepath -w "$work/product")" setup.exe "$(winepath -w "$work/setup.exe")" 2>&1 |
    tr -d '\r' | grep -v '^[0-9a-f]*:err:')
echo "$out"
grep -q 'Windows cannot hold the file name "LICENSE." (a trailing dot)' <<<"$out" ||
    fail "the builder did not name the file LICENSE."
[ -e "$work/setup.exe" ] && fail "the builder wrote a setup with LICENSE. in it"

[ $failures = 0 ] && echo "PASS" || echo "$failures failure(s)"
exit $((failures > 0))
