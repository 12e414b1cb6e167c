#!/usr/bin/env bash
# The Debian package of a build tree, unpacked with dpkg -x into an empty root:
# it must run there with nothing of the build machine, keep working when its
# plugin folder is copied elsewhere, and let a third party build a plugin.
set -euo pipefail

while [ $# -gt 0 ]; do
    case "$1" in
        --cmake) cmake=$2 ;;
        --cpack) cpack=$2 ;;
        --generator) generator=$2 ;;
        --build-dir) build_dir=$2 ;;
        --source-dir) source_dir=$2 ;;
        --prefix) prefix=$2 ;;
        --bindir) bindir=$2 ;;
        --plugin-dir) plugin_dir=$2 ;;
        --version) version=$2 ;;
        --sanitized) sanitized=$2 ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
    shift 2
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "PASS: $*"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root"
sample=$source_dir/examples/sample.png

# Nothing of the caller's set-up may help the unpacked tree find its parts.
clean_env=(env -i PATH=/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8
    XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config")
for v in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    [ -n "${!v:-}" ] && clean_env+=("$v=${!v}")
done
mkdir -p "$work/home"

echo "== building the package"
"$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
depends_names=" $(tr ',' '\n' <<<"$depends" | awk '{print $1}' | tr '\n' ' ')"
for needed in libqt6core6t64 libqt6gui6 libqt6network6 libzxing3; do
    [[ "$depends_names" == *" $needed "* ]] || fail "Depends lacks $needed"
done
[[ "$depends" != *onnxruntime* ]] || fail "Depends names onnxruntime, which the package carries itself"
[[ "$depends" != *httpserver* && "$depends" != *libqt6test* ]] || fail "Depends names a test-only library"

dpkg -x "$deb" "$root"
usr=$root$prefix
host=$usr/$bindir/kelo-pane-host
plugins=$usr/$plugin_dir

echo "== installed files"
for f in "$host" "$plugins/libkelo-pane-code-scan-zxing.so" "$plugins/libkelo-pane-ocr-rapid.so" \
    "$plugins/libkelo-pane-translate-openai.so" "$plugins/libonnxruntime.so.1" \
    "$usr/include/kelo-pane/plugin/provider_interfaces.h" "$usr/share/man/man1/kelo-pane-host.1" \
    "$usr/share/doc/kelo-pane-plugins/LICENSE" "$usr/share/doc/kelo-pane-plugins/THIRD-PARTY-NOTICES.md"; do
    [ -e "$f" ] && pass "${f#"$root"}" || fail "missing ${f#"$root"}"
done
[ -n "$(find "$usr" -name KeloPanePluginsConfig.cmake)" ] || fail "no KeloPanePluginsConfig.cmake"

echo "== run paths, exported symbols, build-tree paths"
while IFS= read -r -d '' file; do
    head -c 4 "$file" | grep -q 'ELF' || continue
    name=${file#"$root"}
    for path in $(readelf -d "$file" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p' | tr ':' ' '); do
        [[ "$path" == '$ORIGIN'* ]] || fail "$name has the run path $path"
    done
done < <(find "$root" -type f -print0)
# Global symbols, less the section bounds that the linker defines in every
# library and, in a sanitized build, the type information of Qt's exported
# classes that the vptr check pulls in.
not_ours='__bss_start|_edata|_end'
[ "$sanitized" = ON ] && not_ours="$not_ours|_ZT[IS][0-9]+Q[A-Za-z]+"
for plugin in "$plugins"/libkelo-pane-*.so; do
    exported=$(nm -D --defined-only "$plugin" | awk '$2 ~ /[A-Z]/ {print $3}' |
        grep -vxE "$not_ours" | sort | tr '\n' ' ')
    [ "$exported" = "qt_plugin_instance qt_plugin_query_metadata_v2 " ] &&
        pass "$(basename "$plugin") exports only the entry points" ||
        fail "$(basename "$plugin") exports: $exported"
done
if [ "$sanitized" = ON ]; then
    # The sanitizers record each instrumented file's path in the binary.
    echo "skipped: build-tree paths, in a sanitized build"
else
    for tree in "$build_dir" "$source_dir"; do
        found=$(grep -rlF "$tree" "$root" || true)
        [ -z "$found" ] && pass "no file holds $tree" || fail "these files hold $tree: ${found//$root/}"
    done
fi

echo "== the host in the unpacked root"
list=$("${clean_env[@]}" "$host" list 2>&1) || fail "list exited $?"
echo "$list"
for name in kelo-pane-code-scan-zxing kelo-pane-ocr-rapid kelo-pane-translate-openai; do
    grep -qF "$name $version (" <<<"$list" && pass "list shows $name $version" || fail "list lacks $name $version"
done
grep -q 'cannot load' <<<"$list" && fail "a plugin does not load"
scan=$("${clean_env[@]}" "$host" scan "$sample" 2>&1) || fail "scan exited $?"
echo "$scan"
grep -qF 'https://kelo-pane.example/track/2026-1187' <<<"$scan" && grep -qF '4006381333931' <<<"$scan" &&
    pass "scan reads the QR code and the EAN-13" || fail "scan misses a code"

echo "== a third-party plugin built against the unpacked package"
"$cmake" -S "$source_dir/examples/plugin" -B "$work/example" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$usr" >"$work/example.log" 2>&1 &&
    "$cmake" --build "$work/example" >>"$work/example.log" 2>&1 ||
    { cat "$work/example.log"; fail "the example plugin does not build"; }
if [ -e "$work/example/libexample-code-scan.so" ]; then
    frame=$("${clean_env[@]}" "$host" scan "$sample" --plugin-dir "$work/example" 2>&1) || fail "scan exited $?"
    echo "$frame"
    # a PNG's width and height, big-endian, follow its 16-byte signature and chunk header
    read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$sample")
    size=${width}x${height}
    grep -qF "$size" <<<"$frame" && pass "the example plugin scans the sample" ||
        fail "the example plugin's answer lacks $size"
fi

echo "== the plugin folder copied elsewhere"
copy=$work/copied-plugins
cp -r "$plugins" "$copy"
# the unpacked folder moves away, so that the copy cannot reach back into it
mv "$plugins" "$plugins.away"
copied=$("${clean_env[@]}" "$host" list --plugin-dir "$copy" 2>&1) || fail "list of the copy exited $?"
grep -q 'cannot load' <<<"$copied" && { echo "$copied"; fail "a copied plugin does not load"; }
grep -qF "kelo-pane-ocr-rapid $version (" <<<"$copied" && pass "the copied OCR plugin loads" ||
    fail "the copied OCR plugin is not listed"
# the distribution's own runtime may be installed too; the copy must use its own
# ldd's whole output first: grep -q may stop reading early, and a pipe cut
# short fails the pipeline under pipefail
libraries=$("${clean_env[@]}" ldd "$copy/libkelo-pane-ocr-rapid.so")
grep -qF "libonnxruntime.so.1 => $copy/libonnxruntime.so.1" <<<"$libraries" &&
    pass "the copied OCR plugin loads the runtime beside it" ||
    { echo "$libraries"; fail "the copied OCR plugin loads another runtime"; }
model_dir=${KELO_PANE_TEST_MODEL_DIR:-}
if [ -n "$model_dir" ] && [ -d "$model_dir" ]; then
    ocr=$("${clean_env[@]}" KELO_PANE_OCR_MODEL_DIR="$model_dir" "$host" ocr "$sample" --plugin-dir "$copy" 2>&1) &&
        grep -q 'Order' <<<"$ocr" && pass "the copied OCR plugin reads text" ||
        { echo "$ocr"; fail "the copied OCR plugin does not read the sample"; }
fi

mv "$plugins.away" "$plugins"

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all checks passed"
