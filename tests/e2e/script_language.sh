#!/usr/bin/env bash
# The script's texts follow the system default language, which Wine takes
# from LANG (only for generated locales; en_US is not generated and falls back
# to English as well).   script_language.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
[ -f "$WINEPREFIX/system.reg" ] || { echo "no wine prefix in $WINEPREFIX; run scripts/test"; exit 1; }
exe=$build/bin/setup_script_test.exe

status=0
for pair in zh_CN.UTF-8:0 zh_TW.UTF-8:2 en_US.UTF-8:1 fr_FR.UTF-8:3; do
    lang=${pair%%:*} index=${pair##*:}
    echo "== LANG=$lang, expected language index $index"
    LANG=$lang LC_ALL=$lang ORV_EXPECTED_LANGUAGE_INDEX=$index \
        wine "$exe" --gtest_filter=SystemLanguage.* --gtest_brief=1 2>&1 | tee /tmp/script_language.$$ |
        grep -v "^Running main" || true
    grep -q '\[  PASSED  \] 1 test' /tmp/script_language.$$ || { echo "FAILED for $lang"; status=1; }
done
rm -f /tmp/script_language.$$
exit $status
