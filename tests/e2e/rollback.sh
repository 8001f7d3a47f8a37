#!/usr/bin/env bash
# Rollback of the demo product (which turns <Rollback> on): an install whose
# list fails, is cancelled, is killed or meets a full disk leaves the machine
# as it was. A snapshot of everything the product touches (files with sizes
# and modification times, the touched registry keys in both views, shortcuts,
# zone values, tasks, the certificate store, the restart queue, the journal's
# traces) is taken before and after, and the two must be equal.
# Called by ctest with (build dir, source dir); WINEPREFIX and DISPLAY are set
# and a persistent wineserver runs.
. "$(dirname "$0")/lib.sh"

e2e_work e2e-rollback
(cd "$(tessaly_temp)" && rm -rf OrviktaPackage_* OrviktaRollback_* Uninstallation_*)
drive=$(tessaly_drive)

# A tree of 300 files for the products that copy one.
mkdir -p "$work/tree"
for i in $(seq -w 1 300); do head -c $((1000 + 10#$i)) /dev/urandom >"$work/tree/f$i.bin"; done
tree_copy='<File Src="$(PackageDir)\Tree\*" Dest="$(InstallDir)\Data\*"/>'

# product <name> <kept> <elements...>: the demo whose install list keeps its
# first <kept> actions ("all") and then has the given elements; FIRST, when
# set, is an element put before them all. The package has the tree too.
product() {
    local name=$1 kept=$2
    shift 2
    rm -rf "$work/$name" && cp -r "$build/bin/demo" "$work/$name"
    cp -r "$work/tree" "$work/$name/PackageFiles/Tree"
    python3 - "$work/$name/PackageFiles/SetupScript.xml" "$kept" "${FIRST-}" "$@" <<'PY'
import sys
path, kept, first, extra = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
lines = open(path, encoding='utf-8').read().split('\n')
# The wizard's single page: the cancel case clicks Install on it.
pages = ('<LicenseFile>', '<InstallDirChoice>', '<LaunchProgram>', '<LaunchArguments>', '<LaunchChecked>')
lines = [l for l in lines if not l.strip().startswith(pages)]
start = lines.index('  <Action name="Insall">')
end = lines.index('  </Action>', start)
actions = [l for l in lines[start + 1:end] if l.startswith('    <') and not l.startswith('    <!--')]
if kept != 'all':
    actions = actions[:int(kept)]
lines[start + 1:end] = ['    ' + first] * bool(first) + actions + ['    ' + e for e in extra]
open(path, 'w', encoding='utf-8').write('\n'.join(lines))
PY
    make_setup "$work/$name" "$work/$name.exe"
}

# One wine start for all the registry queries of a snapshot.
keys=(
    'HKLM\SOFTWARE\Halvoria'
    "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$TESSALY_CODE"
    'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run'
    'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\RunOnce'
    'HKCU\Software\Microsoft\Windows\CurrentVersion\RunOnce'
    'HKLM\SOFTWARE\Orvikta'
    'HKCU\Software\Orvikta'
    "HKCR\\CLSID\\$TESSALY_CLSID"
    'HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\ZoneMap'
    'HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Zones\2'
    'HKLM\SOFTWARE\Microsoft\SystemCertificates\CA\Certificates'
)
{
    for view in 32 64; do
        for key in "${keys[@]}"; do
            echo "@echo == $key /reg:$view"
            echo "@reg query \"$key\" /s /reg:$view 2>nul"
        done
    done
    echo '@echo == restart queue'
    echo '@reg query "HKLM\SYSTEM\CurrentControlSet\Control\Session Manager" /v PendingFileRenameOperations 2>nul'
} >"$work/registry.bat"

snapshot() (
    set +e +o pipefail
    local d f
    for d in "Program Files (x86)/Halvoria" "users/Public/Desktop" \
             "ProgramData/Microsoft/Windows/Start Menu/Programs" "windows/Tasks" "${EXTRA_FOLDERS[@]}"; do
        [ -e "$d" ] || [ -e "$drive/$d" ] || continue
        local root=$d
        [ -e "$root" ] || root=$drive/$d
        (cd "$root" && find . -type f -printf "$d/%P file %s %T@\n" && find . -type d -printf "$d/%P folder\n") | sort
    done
    for f in windows/syswow64/TessalyCore.dll windows/system32/TessalyCore.dll; do
        [ -e "$drive/$f" ] && stat -c "$f file %s %Y" "$drive/$f"
    done
    (cd "$(tessaly_temp)" && ls -d OrviktaRollback_* 2>/dev/null | sed 's/^/journal /')
    # The uninstaller's copy and the busy files it parks go at the restart
    # under random names.
    LANG=C.UTF-8 wine cmd /c "$(win "$work/registry.bat")" 2>/dev/null | tr -d '\r' | grep -v '^$' |
        sed -E 's/_@[0-9A-Fa-f]+\.tmp/_@N.tmp/g; s/Uninstallation_[0-9A-Fa-f]+/Uninstallation_N/g'
    tessaly_driver processes | grep -i -E 'Tessaly(Agent|Tool)\.exe' | sort | sed 's/^/process /'
)
EXTRA_FOLDERS=()

clear_restart_queue() {
    wine reg delete 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations \
        /f >/dev/null 2>&1
}

# expect_same <what> <before file> <after file>
expect_same() {
    if ! diff -u "$2" "$3" >"$work/diff.txt"; then
        fail "$1: the machine differs from before"
        head -40 "$work/diff.txt"
    fi
}
# run_setup <exe> [arguments...]: prints the whole exit code
run_setup() { tessaly_run "$@"; }
log_has() { grep -q -- "$2" "$1" || fail "$3"; }

# What existed before: the files and values the list replaces or deletes,
# a shortcut and a task of the same names, a settings value the registry
# file overwrites next to one it does not touch.
seed() {
    local dir
    dir=$(tessaly_dir)
    mkdir -p "$dir"
    echo 'helper of 1.0' >"$dir/TessalyHelper.exe"
    echo 'tool of 1.0' >"$dir/TessalyTool.exe"
    touch -d '2020-01-02 03:04:05' "$dir/TessalyHelper.exe" "$dir/TessalyTool.exe"
    mkdir -p "$drive/users/Public/Desktop" "$drive/windows/Tasks"
    echo 'old shortcut' >"$drive/users/Public/Desktop/Tessaly Tool.lnk"
    echo 'old task' >"$drive/windows/Tasks/Tessaly Update Check.job"
    cat >"$work/seed.bat" <<'BAT'
@reg add "HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run" /v TessalyHelper /d "C:\old\TessalyHelper.exe" /f /reg:32 >nul
@reg add "HKLM\SOFTWARE\Halvoria\Tessaly\Settings" /v ServiceUrl /d "https://old.example" /f /reg:32 >nul
@reg add "HKLM\SOFTWARE\Halvoria\Tessaly\Settings" /v Keep /t REG_DWORD /d 7 /f /reg:32 >nul
BAT
    wine cmd /c "$(win "$work/seed.bat")" >/dev/null 2>&1
}

setup_log() { echo "$work/$1.log"; }

# The setup and the programs it started (as a power cut would end them), not
# the driver that started the setup (its command line names the setup too).
# A registration tool left running would hold the driver's output open.
# Only processes of this test's prefix: other tests may run beside it.
setup_pids() {
    local p
    for p in $(prefix_pids "$1|regsvr32|regedit|Tessaly(Agent|Tool)"); do
        grep -q dialogdriver "/proc/$p/cmdline" 2>/dev/null || echo "$p"
    done
}
# A power cut: the setup and, once more a moment later, what it started
# while it was being killed.
power_cut() {
    local pids
    pids=$(setup_pids "$1")
    [ -n "$pids" ] && kill -9 $pids
    sleep 0.5
    pids=$(setup_pids "$1")
    [ -n "$pids" ] && kill -9 $pids
}
# Copied files carry the time they were extracted: installs are compared
# without file times.
untimed() { sed -E 's/ file ([0-9]+) [0-9.]+$/ file \1/' | grep -v '^process '; }

# What earlier tests in this prefix left of the product goes first.
cat >"$work/reset.bat" <<'BAT'
@reg delete "HKLM\SOFTWARE\Halvoria" /f /reg:32 >nul 2>nul
@reg delete "HKLM\SOFTWARE\Halvoria" /f /reg:64 >nul 2>nul
@reg delete "HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run" /v TessalyHelper /f /reg:32 >nul 2>nul
BAT
wine cmd /c "$(win "$work/reset.bat")" >/dev/null 2>&1
rm -rf "$drive/Program Files (x86)/Halvoria" "$drive/users/Public/Desktop/Tessaly Tool.lnk" \
    "$drive/windows/Tasks/Tessaly Update Check.job"

# --- 1. Killed at several moments, then started again ----------------------
# A longer install: the tree of 300 files, then the demo's own list. The kill
# falls at 5 moments: inside the tree copy, at DelRegister, at the registered
# component, among the uninstall record's values, in the registry file. Each
# moment costs three runs (killed, again, uninstall) of some seconds under
# Wine, so 5 keep the suite short; the moments are chosen by the log and the
# files copied, not by time.
FIRST=$tree_copy product long all >/dev/null

# The reference: the same install and uninstall without a kill. (The demo's
# uninstall leaves the empty vendor and certificate keys behind: that is the
# state every killed install must also end in.)
clear_restart_queue
code=$(run_setup "$work/long.exe" /QUIET "/LOG=$(win "$(setup_log reference)")")
[ "$code" = 0 ] || fail "uninterrupted long install: exit code $code"
snapshot | untimed >"$work/installed.txt"
code=$(run_setup "$(tessaly_dir)/Uninstall.exe" /QUIET)
[ "$code" = 0 ] || fail "uninstall after the uninterrupted install: exit code $code"
tessaly_driver wait-no-process TessalyAgent.exe 20000 >/dev/null
snapshot >"$work/clean.txt"

for moment in 'Insall 1/' 'Insall 5/' 'Insall 8/' 'Insall 15/' 'Insall 22/'; do
    name=${moment//[ \/]/_}
    clear_restart_queue
    log=$(setup_log "killed-$name")
    rm -f "$log"
    (run_setup "$work/long.exe" /QUIET "/LOG=$(win "$log")" >/dev/null) &
    runner=$!
    for _ in $(seq 600); do grep -q "Action start: $moment" "$log" 2>/dev/null && break; sleep 0.05; done
    # Inside the tree: once a third of it is there.
    if [ "$moment" = 'Insall 1/' ]; then
        for _ in $(seq 600); do
            [ "$(ls "$(tessaly_dir)/Data" 2>/dev/null | wc -l)" -ge 100 ] && break
            sleep 0.02
        done
    fi
    power_cut 'long\.exe'
    wait $runner 2>/dev/null
    grep -q "Action start: $moment" "$log" || fail "kill at $moment: the moment never came"
    grep -q "List Insall ended" "$log" && fail "kill at $moment: the install ended before the kill"
    log2=$(setup_log "restarted-$name")
    code=$(run_setup "$work/long.exe" /QUIET "/LOG=$(win "$log2")")
    [ "$code" = 0 ] || fail "setup after the kill at $moment: exit code $code"
    log_has "$log2" 'was interrupted; undoing it' "kill at $moment: the next setup did not roll back first"
    expect_same "setup after the kill at $moment" "$work/installed.txt" <(snapshot | untimed)
    code=$(run_setup "$(tessaly_dir)/Uninstall.exe" /QUIET)
    [ "$code" = 0 ] || fail "uninstall after the kill at $moment: exit code $code"
    tessaly_driver wait-no-process TessalyAgent.exe 20000 >/dev/null
    expect_same "uninstall after the kill at $moment" "$work/clean.txt" <(snapshot)
done


echo "killed installs: done"
# --- 2. A failing last action, for each kind of change ----------------------
# Each product keeps the demo's first <kept> actions and then fails (a file
# that is not in the package). The positions end the list right after each
# kind: DelFile, DelRegister, the tree copy, the registered component, the
# uninstall record, the registry file, the shortcuts, the zone, the task, the
# certificate. What existed before is restored, what is new goes. (A program
# that does not exist fails to start: a failure the list does not forgive.)
clear_restart_queue
seed
failing='<StartProcess Src="C:\no\such\program.exe"/>'
snapshot >"$work/seeded.txt"
for kept in 3 4 5 7 20 22 24 25 26 27; do
    product "fail-after-$kept" "$kept" "$failing" >/dev/null
    log=$(setup_log "fail-after-$kept")
    code=$(run_setup "$work/fail-after-$kept.exe" /S "/LOG=$(win "$log")")
    [ "$code" = 1603 ] || fail "failure after action $kept: exit code $code, not 1603"
    log_has "$log" 'is restored as it was before the setup' "failure after action $kept: no restoration in the log"
    expect_same "failure after action $kept" "$work/seeded.txt" <(snapshot)
done

# A failure inside a tree copy of 300 files: the 150th target is a folder.
product tree-fails 5 "$tree_copy" >/dev/null
mkdir -p "$(tessaly_dir)/Data/f150.bin"
snapshot >"$work/before-tree.txt"
log=$(setup_log tree-fails)
code=$(run_setup "$work/tree-fails.exe" /QUIET "/LOG=$(win "$log")")
[ "$code" = 1603 ] || fail "failure inside the tree copy: exit code $code, not 1603"
expect_same "failure inside the tree copy" "$work/before-tree.txt" <(snapshot)
rmdir "$(tessaly_dir)/Data/f150.bin" "$(tessaly_dir)/Data"

# The log names every action it undid, newest first.
grep 'Rollback' "$(setup_log fail-after-27)" >"$work/rollback-excerpt.txt"
for kind in RegCertFile SetAppTaskScheduler CreateShortcut RunRegFile AddRegister File DelRegister DelFile; do
    grep -q "Rollback: undoing $kind" "$work/rollback-excerpt.txt" ||
        fail "the rollback log does not name the $kind it undid"
done

echo "failing lists: done"
# --- 3. Cancel while the install runs ----------------------------------------
# Cancel stays enabled; pressing it in the tree copy undoes everything: 1602.
log=$(setup_log cancelled)
rm -f "$log"
(run_setup "$work/long.exe" "/LOG=$(win "$log")" >"$work/cancel-code.txt") &
runner=$!
tessaly_driver click "Tessaly Setup" 1002 60000 || fail "no Install button to click"
for _ in $(seq 600); do grep -q 'Action start: Insall 1/' "$log" 2>/dev/null && break; sleep 0.05; done
tessaly_driver click "Tessaly Setup" 1003 30000 || fail "Cancel cannot be clicked while the install runs"
wait $runner
code=$(cat "$work/cancel-code.txt")
[ "$code" = 1602 ] || fail "cancelled install: exit code $code, not 1602"
expect_same "cancelled install" "$work/seeded.txt" <(snapshot)

echo "cancel: done"
# --- 4. Destination disk full -------------------------------------------------
# A 1 MB tmpfs mapped as drive R:; the install folder goes there and the tree
# of 300 files does not fit. Needs the right to mount (root in CI's container).
mnt=$work/smalldisk
mkdir -p "$mnt"
if mount -t tmpfs -o size=1m tmpfs "$mnt" 2>/dev/null; then
    ln -sfn "$mnt" "$WINEPREFIX/dosdevices/r:"
    product full 8 "$tree_copy" >/dev/null
    sed -i 's|<InstallDir>[^<]*</InstallDir>|<InstallDir>R:\\Tessaly</InstallDir>|' "$work/full/PackageFiles/SetupScript.xml"
    make_setup "$work/full" "$work/full.exe"
    mkdir -p "$mnt/Tessaly" && echo 'kept' >"$mnt/Tessaly/TessalyTool.exe"
    EXTRA_FOLDERS=("$mnt")
    snapshot >"$work/before-full.txt"
    log=$(setup_log full)
    code=$(run_setup "$work/full.exe" /QUIET "/LOG=$(win "$log")")
    [ "$code" = 1603 ] || fail "full disk: exit code $code, not 1603"
    expect_same "full disk" "$work/before-full.txt" <(snapshot)
    EXTRA_FOLDERS=()
    rm -f "$WINEPREFIX/dosdevices/r:"
    umount "$mnt"
else
    echo "SKIP: the full-disk case needs the right to mount a tmpfs, which this run has not"
fi

# --- 5. Without <Rollback> nothing is undone (the behaviour of before) --------
product no-rollback 5 "$failing" >/dev/null
sed -i '/<Rollback>true<\/Rollback>/d' "$work/no-rollback/PackageFiles/SetupScript.xml"
make_setup "$work/no-rollback" "$work/no-rollback.exe"
code=$(run_setup "$work/no-rollback.exe" /QUIET)
[ "$code" = 1603 ] || fail "failure without rollback: exit code $code, not 1603"
[ -f "$(tessaly_dir)/LICENSE" ] || fail "without <Rollback> the copied files were taken away"
[ -z "$(cd "$(tessaly_temp)" && ls -d OrviktaRollback_* 2>/dev/null)" ] || fail "without <Rollback> a journal was made"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "rollback: all cases passed"
