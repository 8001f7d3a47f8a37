# Sourced by scripts/test and scripts/demo: a throwaway 64-bit Wine prefix inside
# the build tree, an Xvfb display, and a persistent wineserver for the run.
# Call wine_env_start BUILD_DIR; wine_env_stop runs on exit.

wine_env_start() {
    local build=$1
    export WINEPREFIX=$build/wineprefix
    export WINEARCH=win64
    export WINEDEBUG=${WINEDEBUG:--all}
    export WINEDLLOVERRIDES="mscoree,mshtml="

    # Our own X display, so GUI tests never touch the host's.
    local n=90
    while [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ]; do n=$((n + 1)); done
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    WINE_ENV_XVFB=$!
    export DISPLAY=:$n
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
    trap wine_env_stop EXIT

    if [ -z "${KEEP_PREFIX-}" ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
        rm -rf "$WINEPREFIX"
        wine wineboot --init >/dev/null 2>&1
        wineserver -w
        wine_env_unlink_user_dirs
        wine_env_desktop
    fi
    wineserver -p
    wine cmd /c exit >/dev/null 2>&1 || true
}

# A new prefix links Desktop, Documents etc. to the host home; make them real
# folders so that what the tests create stays inside the build tree.
wine_env_unlink_user_dirs() {
    local d
    for d in "$WINEPREFIX"/drive_c/users/*/*; do
        if [ -L "$d" ]; then rm -f "$d"; mkdir -p "$d"; fi
    done
}

# A virtual desktop: windows are destroyed at once and dialogs get title bars.
# The dialogs' fonts, and the wizard's Chinese faces, map to the CJK font
# (fonts-wqy-microhei) so Chinese texts render instead of boxes.
wine_env_desktop() {
    local reg=$WINEPREFIX/drive_c/desktop.reg
    cat > "$reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1024x768"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Tahoma"="WenQuanYi Micro Hei"
"SimSun"="WenQuanYi Micro Hei"
"MS Shell Dlg"="WenQuanYi Micro Hei"
"Microsoft YaHei UI"="WenQuanYi Micro Hei"
"Microsoft JhengHei UI"="WenQuanYi Micro Hei"
REG
    wine regedit /S 'C:\desktop.reg' >/dev/null 2>&1 || true
    wineserver -w
    rm -f "$reg"
}

wine_env_stop() {
    wineserver -k >/dev/null 2>&1 || true
    [ -n "${WINE_ENV_XVFB-}" ] && kill "$WINE_ENV_XVFB" >/dev/null 2>&1 || true
}
