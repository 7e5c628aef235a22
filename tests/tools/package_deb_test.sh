#!/usr/bin/env bash
# The Debian package as a user gets it: made by CPack from this build, clean for lintian,
# installed with apt, used from PATH in an empty folder, then removed without a trace.
#
#   package_deb_test.sh <build dir> <version> <kiv-render of the build> <kiv_render_check>
#                       <work dir> <looks dir> [<libobs test program> <own_display.sh>]
#
# Exit 77 (skipped) when not root, or when kiv-sorvaneth is already installed here (the
# test would remove it).
source "$(dirname "$0")/check_lib.sh"
build=$(realpath "$1")
version=$2
build_render=$(realpath "$3")
CHECK=$(realpath "$4")
looks=$(realpath "$6")
obs_test=${7:+$(realpath "$7")}
own_display=${8:+$(realpath "$8")}
start_in "$5"
work=$PWD
skip() {
  echo "package_deb: SKIP $*"
  exit 77
}
((EUID == 0)) || skip "installing a package needs root"
for tool in cpack apt-get dpkg-deb lintian man; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup installs it)"
done
if dpkg-query -W -f='${Status}' kiv-sorvaneth 2>/dev/null | grep -q 'ok installed'; then
  skip "kiv-sorvaneth is installed on this machine; remove it to run this test"
fi

deb_name=kiv-sorvaneth_${version}_amd64.deb
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" >cpack.log 2>&1 ||
  { cat cpack.log; fail "cpack failed"; verdict; }
deb=$work/cpack/$deb_name
[[ -f $deb ]] || { fail "cpack wrote no $deb_name: $(ls "$work/cpack")"; verdict; }

# The control fields: the project's version, and dependencies from shlibdeps (the FFmpeg
# and GL libraries the tools are linked with, versioned as the system's symbols files say).
[[ $(dpkg-deb -f "$deb" Package) == kiv-sorvaneth ]] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "version: $(dpkg-deb -f "$deb" Version)"
[[ $(dpkg-deb -f "$deb" Architecture) == amd64 ]] || fail "architecture: $(dpkg-deb -f "$deb" Architecture)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in 'parallel' 'fonts-dejavu-core' 'libc6 (>= ' 'libavformat59 (>= ' 'libegl1' 'libglfw3 (>= ' 'libpng16-16 (>= ' 'libobs0 (>= '; do
  grep -qF "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done

# Where everything goes.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >contents.txt
expected=(/usr/bin/kiv-render /usr/bin/kiv-preview /usr/bin/kiv-batch /usr/bin/kiv-bench
  /usr/lib/x86_64-linux-gnu/kiv/Kiv_Sorvaneth.so
  /usr/lib/x86_64-linux-gnu/obs-plugins/kiv-sorvaneth-obs.so
  /usr/share/man/man1/kiv-render.1.gz /usr/share/man/man1/kiv-preview.1.gz
  /usr/share/man/man1/kiv-batch.1.gz /usr/share/man/man1/kiv-bench.1.gz
  /usr/share/man/man5/kiv-bank.5.gz /usr/share/man/man5/kiv-preset.5.gz
  /usr/share/doc/kiv-sorvaneth/copyright /usr/share/doc/kiv-sorvaneth/changelog.gz
  /usr/share/doc/kiv-sorvaneth/README.md /usr/share/doc/kiv-sorvaneth/parameters.md
  /usr/lib/frei0r-1/kiv_sorvaneth.so /usr/share/kdenlive/effects/frei0r_kiv_sorvaneth.xml)
for look in "$looks"/*.json; do expected+=("/usr/share/kiv/looks/$(basename "$look")"); done
# The parameter guide's pictures, beside it as its links expect.
for picture in "$looks"/../docs/parameters/*.png; do
  expected+=("/usr/share/doc/kiv-sorvaneth/parameters/$(basename "$picture")")
done
for path in "${expected[@]}"; do
  grep -qx "$path" contents.txt || fail "the package lacks $path"
done

lintian --fail-on error --tag-display-limit 0 "$deb" >lintian.txt 2>&1 ||
  fail "lintian reports errors: $(cat lintian.txt)"

# Before: which of the package's folders the system already has, to tell what it made.
while read -r path; do
  [[ -e $path ]] && echo "$path"
done <contents.txt >existed.txt

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q --no-install-recommends "$deb" >apt.log 2>&1 ||
  { cat apt.log; fail "apt could not install $deb_name"; verdict; }
# Removed at the end whatever happens in between.
trap 'apt-get purge -y -q kiv-sorvaneth >>apt.log 2>&1' EXIT

# From PATH, in an empty folder, with nothing of the build tree in reach.
mkdir empty && cd empty || exit 1
export PATH=/usr/local/bin:/usr/bin:/bin
[[ $(command -v kiv-render) == /usr/bin/kiv-render ]] || fail "kiv-render on PATH is $(command -v kiv-render)"
for tool in kiv-render kiv-preview kiv-batch kiv-bench; do
  first=$("$tool" --version 2>&1 | head -1)
  [[ $first == "$tool $version" ]] || fail "$tool --version: '$first', not '$tool $version'"
done
kiv-render --list-looks >looks.txt 2>&1 || fail "--list-looks: $(cat looks.txt)"
grep -qF "The looks are the files in /usr/share/kiv/looks." looks.txt ||
  fail "the installed kiv-render does not read /usr/share/kiv/looks: $(cat looks.txt)"
kiv-render --look showcase --size 160x90 --frames 2 -o 'frame_%04d.png' 2>render.log
status=$?
if ((status == 4)) && grep -q "OpenGL" render.log; then
  echo "package_deb: no OpenGL 4.1 context here, the render is not checked: $(cat render.log)"
else
  ((status == 0)) || fail "the demo render from PATH failed (exit $status): $(cat render.log)"
  [[ $(ls | LC_ALL=C sort | tr '\n' ' ') == "frame_0000.png frame_0001.png looks.txt render.log " ]] ||
    fail "the render left in its folder: $(ls)"
  # The installed plug-in draws what the build's does.
  "$build_render" --look showcase --size 160x90 --frames 2 -o "$work/build_%04d.png" 2>/dev/null ||
    fail "the build's kiv-render failed"
  "$CHECK" same frame_0001.png "$work/build_0001.png" ||
    fail "the installed tools render another frame than the build's"
fi
if [[ -n $obs_test ]]; then
  # libobs loads the installed OBS module, and it finds the installed plug-in.
  KIV_OBS_MODULE=/usr/lib/x86_64-linux-gnu/obs-plugins/kiv-sorvaneth-obs.so KIV_OBS_TEST_DIR=$work/obs \
    bash "$own_display" "-screen 0 640x480x24" "$obs_test" \
    --gtest_filter=ObsFilter.PropertiesAreThePluginsParameters >obs.log 2>&1 ||
    fail "the installed OBS module does not show the plug-in's parameters: $(tail -20 obs.log)"
  grep -q "running /usr/lib/x86_64-linux-gnu/kiv/Kiv_Sorvaneth.so" "$work/obs/obs.log" ||
    fail "the installed OBS module did not run the installed plug-in: $(grep Kiv "$work/obs/obs.log")"
fi
# One frame through ffmpeg's frei0r filter from the package alone: the filter found where
# ffmpeg looks, the plug-in where the filter looks, and kiv-render's frame drawn.
if ((status == 0)) && command -v ffmpeg >/dev/null; then
  mkdir "$work/frei0r" && cd "$work/frei0r" || exit 1
  env -u FREI0R_PATH ffmpeg -v error -f lavfi -i testsrc2=size=128x72:rate=25 -frames:v 1 \
    -pix_fmt rgb24 in.png
  env -u FREI0R_PATH ffmpeg -v error -i in.png \
    -vf 'frei0r=filter_name=kiv_sorvaneth:filter_params=0.5555555556|0.8' -pix_fmt rgba \
    ff.png 2>ffmpeg.log || fail "ffmpeg's frei0r filter from the package: $(cat ffmpeg.log)"
  kiv-render in.png --frames 1 --set Strips=6 --set Tear=0.8 -q -o kr.png ||
    fail "kiv-render of the frei0r frame failed"
  "$CHECK" same ff.png kr.png || fail "ffmpeg's frei0r frame is not kiv-render's: $(cat ffmpeg.log)"
  cd "$work/empty" || exit 1
fi
MANPAGER=cat MANWIDTH=80 man kiv-render >man.txt 2>&1 || fail "man kiv-render: $(head -5 man.txt)"
grep -q -- "--look" man.txt || fail "man kiv-render does not describe --look: $(head -20 man.txt)"
grep -q "kiv-render - apply the Kiv Sorvaneth" man.txt || fail "man kiv-render has no summary: $(head -5 man.txt)"
# The file formats, in section 5.
MANPAGER=cat MANWIDTH=80 man 5 kiv-bank >man5.txt 2>&1 || fail "man 5 kiv-bank: $(head -5 man5.txt)"
grep -q '"output"' man5.txt || fail "man 5 kiv-bank does not describe \"output\": $(head -20 man5.txt)"
MANPAGER=cat MANWIDTH=80 man 5 kiv-preset >man5.txt 2>&1 || fail "man 5 kiv-preset: $(head -5 man5.txt)"
grep -q '"keys"' man5.txt || fail "man 5 kiv-preset does not describe \"keys\": $(head -20 man5.txt)"
cd "$work" || exit 1

trap - EXIT
apt-get purge -y -q kiv-sorvaneth >>apt.log 2>&1 || fail "apt could not remove kiv-sorvaneth: $(tail apt.log)"
if dpkg-query -W -f='${Status}' kiv-sorvaneth 2>/dev/null | grep -q 'ok installed'; then
  fail "kiv-sorvaneth is still installed"
fi
while read -r path; do
  [[ -e $path ]] && ! grep -qxF "$path" existed.txt && fail "left behind: $path"
done <contents.txt
verdict
