# Sourced by scripts/demo and the end-to-end test: what the Tessaly demo
# product has left on the system of the Wine prefix in $WINEPREFIX, one line
# per item, nothing when nothing remains. Needs TESSALY_BIN (the build's bin
# directory, for dialogdriver.exe).

TESSALY_CODE='{7C3E58A1-92B4-4D6F-8A1E-5B0C2F9D6E47}'
TESSALY_CLSID='{5D2C8E41-7A3B-4F96-B0E2-9C41D7A6E358}'
TESSALY_CA='7ACE180928F4AD6DCEE7053A0FDD823CBAF0B2CB'
TESSALY_DIR_WIN='C:\Program Files (x86)\Halvoria\Tessaly'

tessaly_drive() { echo "$WINEPREFIX/drive_c"; }
tessaly_dir() { echo "$(tessaly_drive)/Program Files (x86)/Halvoria/Tessaly"; }
# The setup's temporary directory (%TEMP% of the prefix's user).
tessaly_temp() {
    if [ -z "${TESSALY_TEMP-}" ]; then
        TESSALY_TEMP=$(winepath -u "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" 2>/dev/null)
    fi
    echo "$TESSALY_TEMP"
}

# Every Windows has C:\windows\Tasks; a fresh Wine prefix has not, and Wine's
# ITask::Save then answers S_OK without writing the task file.
# Call once in the main shell, before the other functions.
tessaly_prepare_prefix() {
    mkdir -p "$(tessaly_drive)/windows/Tasks"
    TESSALY_TEMP=$(tessaly_temp)
}

# Queries run in English, whatever language the setup under test runs in.
# "name=value" lines of a key's values; nothing when the key is missing.
tessaly_reg_values() {
    LANG=C.UTF-8 wine reg query "$1" "${2:-/reg:32}" 2>/dev/null | tr -d '\r' |
        awk -F'    ' 'NF >= 4 && $2 != "" { print $2 "=" $4 }'
}

tessaly_reg_exists() {
    LANG=C.UTF-8 wine reg query "$1" "${2:-/reg:32}" >/dev/null 2>&1
}

# TESSALY_LANG sets the language of what the driver starts with "run".
tessaly_driver() {
    LANG=${TESSALY_LANG:-C.UTF-8} wine "$TESSALY_BIN/dialogdriver.exe" "$@" 2>/dev/null | tr -d '\r'
}

# Runs a program (Unix path) with arguments, waits, prints its whole exit
# code (a Unix shell would see only the low 8 bits of 1603 or 3010).
tessaly_run() {
    local program=$1
    shift
    tessaly_driver run "$(winepath -w "$program")" "$@" | sed -n 's/^exit //p'
}

# Missing keys and files are the normal case here, so the callers' errexit
# and pipefail must not apply: the function body is a subshell of its own.
tessaly_state() (
    set +e +o pipefail
    local drive dir f v
    drive=$(tessaly_drive)
    dir=$(tessaly_dir)
    if [ -d "$dir" ]; then
        (cd "$dir" && find . -type f | sort) | while read -r f; do
            f=${f#./}
            v=$(tessaly_driver version "$TESSALY_DIR_WIN\\${f//\//\\}")
            echo "file $TESSALY_DIR_WIN\\${f//\//\\}${v:+ version $v}"
        done
        [ -n "$(ls -A "$dir")" ] || echo "folder $TESSALY_DIR_WIN (empty)"
    fi
    [ -d "$drive/Program Files (x86)/Halvoria" ] && [ ! -d "$dir" ] && echo 'folder C:\Program Files (x86)\Halvoria'
    if [ -f "$drive/windows/syswow64/TessalyCore.dll" ]; then
        echo "file C:\\windows\\syswow64\\TessalyCore.dll version $(tessaly_driver version 'C:\windows\syswow64\TessalyCore.dll')"
    fi
    tessaly_reg_values "HKCR\\CLSID\\$TESSALY_CLSID\\InprocServer32" | sed 's/^/registration /'
    tessaly_reg_values "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$TESSALY_CODE" | sort | sed 's/^/record /'
    tessaly_reg_values 'HKLM\SOFTWARE\Halvoria\Tessaly' | sed 's/^/product-key /'
    tessaly_reg_values 'HKLM\SOFTWARE\Halvoria\Tessaly\Settings' | sort | sed 's/^/settings /'
    for f in "$drive/users/Public/Desktop/Tessaly Tool.lnk" \
             "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Halvoria Tessaly/Tessaly Tool.lnk"; do
        [ -f "$f" ] && echo "shortcut ${f#$drive/}"
    done
    [ -d "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Halvoria Tessaly" ] &&
        echo 'folder Start Menu\Programs\Halvoria Tessaly'
    tessaly_reg_exists 'HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\ZoneMap\Domains\halvoria.example' &&
        echo 'trusted-site halvoria.example'
    [ -f "$drive/windows/Tasks/Tessaly Update Check.job" ] && echo 'task Tessaly Update Check'
    tessaly_reg_exists "HKLM\\SOFTWARE\\Microsoft\\SystemCertificates\\CA\\Certificates\\$TESSALY_CA" /reg:64 &&
        echo "certificate CA $TESSALY_CA"
    tessaly_driver processes | grep -i -E 'Tessaly(Agent|Tool)\.exe' | sort | sed 's/^/process /'
    return 0
)

# Leftovers of setup runs in the temporary directory.
tessaly_temp_leftovers() {
    local temp
    temp=$(tessaly_temp)
    [ -d "$temp" ] || return 0
    (cd "$temp" && ls -d OrviktaPackage_* Uninstallation_* 2>/dev/null) || true
}
