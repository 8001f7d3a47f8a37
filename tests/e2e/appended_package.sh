#!/usr/bin/env bash
# The compressed package appended to setup.exe, end to end with the real
# engine: the builder's default form installs silently, also after the file
# was signed with Authenticode (osslsigncode appends the certificate table
# after the package, and the PE security directory points to it); the native
# package writer appends the same bytes as the Windows builder, with zstd and
# with LZMA2 (--compression lzma); and a damaged setup (a flipped byte in the
# compressed data or in the trailer, a truncated file, either compression)
# ends with the message and 1603, installs nothing and leaves no workspace
# behind.
# Called by ctest with (build dir, source dir); WINEPREFIX and DISPLAY are set.
. "$(dirname "$0")/lib.sh"

e2e_work e2e-appended
python3 "$source/bench/make_payloads.py" "$work" tiny
product=$work/tiny
payload=$product/PackageFiles/payload
installed="$(tessaly_drive)/Program Files (x86)/Bench/TINY"
record='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{B3E6C7A2-5D1F-4E1B-9A52-0C7B5E0BTINYTINYTINYTINY}'
message='The setup package is damaged; download it again'

setup=$work/setup.exe
make_setup "$product" "$setup"
[ "$(tail -c 8 "$setup")" = OrvZpkg1 ] || fail "the default build carries no appended package"

# The native writer, from the same sources, writes the same bytes.
cp "$build/bin/setup.exe" "$work/native.exe"
"$build/host/packager/orvpack" --append "$product/PackageFiles" "$work/native.exe" >/dev/null ||
    fail "the native writer failed"
# The builder also writes the product's version resource into the image, so
# the compressed data (where the trailer says) is compared.
package_of() {
    python3 -c 'import sys, struct
data = open(sys.argv[1], "rb").read()
offset, size = struct.unpack("<QQ", data[-48:-32])
sys.stdout.buffer.write(data[offset:offset + size])' "$1"
}
cmp -s <(package_of "$work/native.exe") <(package_of "$setup") ||
    fail "the native writer's package differs from the Windows builder's"

# The same with LZMA2: the trailer records it, both writers agree, and a
# second build writes the same bytes.
lzma=$work/lzma.exe
for out in "$lzma" "$work/lzma-again.exe"; do
    (cd "$build/bin" && wine setupbuilder.exe --compression lzma -o "$(winepath -w "$out")" "$(winepath -w "$product")") \
        >"$work/builder-lzma.log" 2>&1 || { cat "$work/builder-lzma.log"; fail "the builder refused --compression lzma"; }
done
cmp -s "$lzma" "$work/lzma-again.exe" || fail "two LZMA2 builds differ"
[ "$(python3 -c 'import sys; b = open(sys.argv[1], "rb").read(); print(b[-14] | b[-13] << 8)' "$lzma")" = 1 ] ||
    fail "the trailer does not record LZMA2"
cp "$build/bin/setup.exe" "$work/native-lzma.exe"
"$build/host/packager/orvpack" --append --compression lzma "$product/PackageFiles" "$work/native-lzma.exe" >/dev/null ||
    fail "the native writer failed with lzma"
cmp -s <(package_of "$work/native-lzma.exe") <(package_of "$lzma") ||
    fail "the native writer's LZMA2 package differs from the Windows builder's"

reset_install() {
    rm -rf "$installed"
    wine reg delete "$record" /f /reg:32 >/dev/null 2>&1 || true
}

# install <program>: a silent install that must succeed and copy the payload.
install_ok() {
    local code
    code=$(tessaly_run "$1" /S)
    [ "$code" = 0 ] || fail "$2: the install ended with $code"
    diff -r -x Uninstall.exe "$payload" "$installed" >/dev/null 2>&1 || fail "$2: the installed files differ from the payload"
    [ -f "$installed/Uninstall.exe" ] || fail "$2: no uninstaller"
    tessaly_reg_exists "$record" || fail "$2: no uninstall record"
    [ -z "$(tessaly_temp_leftovers)" ] || fail "$2: the workspace was left: $(tessaly_temp_leftovers)"
    reset_install
}

reset_install
install_ok "$setup" "compressed"
install_ok "$lzma" "lzma"

# Signed after the build with a throwaway certificate.
openssl req -x509 -newkey rsa:2048 -nodes -subj "/CN=Orvikta Test Signer" -days 2 \
    -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1
signed=$work/signed.exe
if osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -n "Bench" -in "$setup" -out "$signed" \
    >"$work/sign.log" 2>&1; then
    [ "$(stat -c %s "$signed")" -gt "$(stat -c %s "$setup")" ] || fail "signing added nothing"
    osslsigncode verify -CAfile "$work/cert.pem" -in "$signed" >"$work/verify.log" 2>&1 ||
        fail "the signature does not verify: $(tail -3 "$work/verify.log")"
    install_ok "$signed" "signed"
else
    cat "$work/sign.log"
    fail "osslsigncode could not sign the setup"
fi

# damaged <name> <python statement on bytearray b and trailer offset t>
damaged() {
    local bad=$work/damaged-$1.exe code
    python3 - "${damaged_from:-$setup}" "$bad" "$2" <<'PY'
import sys
b = bytearray(open(sys.argv[1], "rb").read())
t = len(b) - 48
exec(sys.argv[3])
open(sys.argv[2], "wb").write(b)
PY
    if [ "${3-}" = interactive ]; then
        # Someone is there: the message is a box to confirm.
        (tessaly_run "$bad" >"$work/code-$1") &
        local runner=$!
        tessaly_driver answer Setup "$message" 1 30000 >/dev/null || fail "$1: no message \"$message\""
        wait $runner
        code=$(cat "$work/code-$1")
    else
        # Silent: no box waits for a click; the message goes to the log.
        local log=$work/damaged-$1.log
        code=$(tessaly_run "$bad" /S "/LOG=$(winepath -w "$log")")
        grep -qF "$message" "$log" || fail "$1: the log does not give the message"
    fi
    [ "$code" = 1603 ] || fail "$1: the setup ended with ${code:-nothing}, not 1603"
    [ ! -e "$installed" ] || fail "$1: something was installed"
    tessaly_reg_exists "$record" && fail "$1: an uninstall record was written"
    [ -z "$(tessaly_temp_leftovers)" ] || fail "$1: the workspace was left: $(tessaly_temp_leftovers)"
    reset_install
}

offset=$(python3 -c "import struct,sys; b=open(sys.argv[1],'rb').read(); print(struct.unpack_from('<Q',b,len(b)-48)[0])" "$setup")
damaged compressed-data "b[$offset + 2000] ^= 0x20" interactive
damaged file-bytes "b[($offset + t) // 2] ^= 0x01"
damaged trailer-size "b[t + 8] ^= 0x01"
damaged trailer-marker "b[-1] ^= 0x01"
damaged truncated "del b[-4096:]"
offset=$(python3 -c "import struct,sys; b=open(sys.argv[1],'rb').read(); print(struct.unpack_from('<Q',b,len(b)-48)[0])" "$lzma")
damaged_from=$lzma damaged lzma-data "b[$offset + 2000] ^= 0x20"
damaged_from=$lzma damaged lzma-dictionary "b[$offset] = 40"

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "the appended package installs, zstd or LZMA2, signed or not, and damage ends with 1603"
