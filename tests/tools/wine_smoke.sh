#!/usr/bin/env bash
# Runs the Windows plug-in the way a Windows host would: kiv-winhost.exe loads the DLL under
# Wine, on a virtual X server where Mesa gives WGL a real OpenGL 4.1 core context.
#
#   wine_smoke.sh <kiv-winhost.exe> <plug-in.dll> <wine prefix directory>
#                 [<kiv_frame_dump> <Linux plug-in.so> <work directory>]
#   wine_smoke.sh <kiv-winhost.exe> <plug-in.dll> <wine prefix directory> --perf <work directory>
#
# With the last three, kiv-winhost also dumps a frame rendered with fixed settings and a
# frame with flying debris, kiv_frame_dump renders the same frames through the Linux
# plug-in, and each pair must agree within 2/255 per channel: the DLL draws the same
# pictures as the Linux build.
# With --perf, the DLL renders for a few seconds with FX_PASS_TIMES set and a "perf_on" marker
# in the folder "OneDrive" points at: its pass timer must print on the standard error stream
# and its frame log must write "perf.log" there.
#
# Exit 0: the DLL works. 1: the DLL misbehaved. 77: skipped, because nothing was built for
# Windows or this machine has no Wine, X server or OpenGL 4.1 core context to run it on.
# The prefix is made on first use (wineboot takes a while) and kept for later runs.
set -uo pipefail

perf=0
if (($# == 5)) && [[ $4 == --perf ]]; then
  perf=1
elif (($# != 3 && $# != 6)); then
  echo "usage: $0 <kiv-winhost.exe> <plug-in.dll> <wine prefix directory>" \
    "[<kiv_frame_dump> <Linux plug-in.so> <work directory> | --perf <work directory>]" >&2
  exit 2
fi
exe=$(realpath -m "$1")
dll=$(realpath -m "$2")
prefix=$(realpath -m "$3")
compare=$(($# == 6))
name=wine_smoke
if ((perf)); then
  name=wine_perf
  work=$(realpath -m "$5")
elif ((compare)); then
  name=wine_matches_linux
  dumper=$(realpath -m "$4")
  linux_plugin=$(realpath -m "$5")
  work=$(realpath -m "$6")
fi
# Largest difference per channel, in 1/255, allowed between the two builds' frames: both
# run on llvmpipe, but through different GL front ends.
tolerance=2

skip() {
  echo "$name: SKIP $*"
  exit 77
}
fail() {
  echo "$name: FAIL $*"
  exit 1
}

[[ -f $exe ]] || skip "$exe is not built (build the windows preset first)"
[[ -f $dll ]] || fail "$dll is missing although $exe was built"
for tool in wine wineboot wineserver Xvfb flock; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup installs it)"
done

# A private 64-bit prefix; no Mono or Gecko installers (there is no network and no one to
# answer their dialogs), no desktop menu entries, no debug channels.
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The X server is always our own virtual one, whatever the caller has.
unset DISPLAY WAYLAND_DISPLAY
# Wine wants a home directory; CI may not set one.
export HOME=${HOME:-$(dirname "$prefix")}

mkdir -p "$(dirname "$prefix")" || fail "cannot create $(dirname "$prefix")"
# One run at a time per prefix: two wineboots in one prefix spoil it.
exec 9>"$prefix.lock"
flock 9

# Wine maps the Unix root to drive Z: in every prefix it makes.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Runs a command on a fresh virtual X server, then ends every process left in our prefix
# (the desktop and services Wine starts) so nothing outlives the test.
on_virtual_x() {
  "$(dirname "${BASH_SOURCE[0]}")/own_display.sh" "-screen 0 640x480x24 -nolisten tcp" \
    bash -c '"$@"; status=$?; wineserver -k; exit $status' on_virtual_x "$@" </dev/null
}

ready_stamp=$prefix/.kiv-prefix-ready
if [[ ! -f $ready_stamp ]]; then
  # A stamp-less prefix is a half-made one (an interrupted wineboot): start over.
  rm -rf "$prefix"
  started=$SECONDS
  log=$(mktemp)
  if ! on_virtual_x wineboot --init >"$log" 2>&1 || [[ ! -f $prefix/system.reg ]]; then
    cat "$log"
    rm -f "$log"
    skip "wineboot could not make the prefix $prefix"
  fi
  rm -f "$log"
  touch "$ready_stamp"
  echo "$name: made the Wine prefix $prefix in $((SECONDS - started)) s"
fi

dump_args=()
if ((perf)); then
  # A folder name beyond ASCII: the DLL gets it from the environment in the ANSI code page
  # and must still find it.
  rm -rf "$work"
  kivfx=$work/onedrive-ü/Documents/KivFX
  mkdir -p "$kivfx" || fail "cannot create $kivfx"
  touch "$kivfx/perf_on"
  export FX_PASS_TIMES=1
  OneDrive=$(windows_path "$work/onedrive-ü")
  export OneDrive
  # The first window of the frame log closes 5 s after the first frame.
  dump_args=(--perf 7)
fi
if ((compare)); then
  [[ -x $dumper ]] || fail "$dumper is not built"
  [[ -f $linux_plugin ]] || fail "$linux_plugin is not built"
  mkdir -p "$work" || fail "cannot create $work"
  windows_frame=$work/windows.frame
  linux_frame=$work/linux.frame
  rm -f "$windows_frame" "$linux_frame" "$windows_frame.debris" "$linux_frame.debris"
  dump_args=(--dump "$(windows_path "$windows_frame")")
fi

started=$SECONDS
output=$(mktemp)
on_virtual_x wine "$exe" "${dump_args[@]}" "$(windows_path "$dll")" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}
echo "$name: kiv-winhost ran for $((SECONDS - started)) s, exit $status"
# kiv-winhost announces the DLL once it holds a 4.1 core context; without that line Wine or
# the X server never got it that far.
grep -q '^kiv-winhost: .*loading ' "$output"
reached_plugin=$?
((perf && status == 0)) || rm -f "$output"
if ((status == 0 && perf)); then
  passes='^passes ms: stab [0-9]+\.[0-9]{3} fields [0-9]+\.[0-9]{3} hist [0-9]+\.[0-9]{3} pre [0-9]+\.[0-9]{3} state [0-9]+\.[0-9]{3} main [0-9]+\.[0-9]{3} blit [0-9]+\.[0-9]{3} debris [0-9]+\.[0-9]{3}$'
  # The C runtime's standard error is a text stream: on Windows its lines end with CR LF.
  tr -d '\r' <"$output" >"$output.lf" && mv "$output.lf" "$output"
  grep -Eq "$passes" "$output" || fail "FX_PASS_TIMES=1 printed no pass-timer line"
  log=$kivfx/perf.log
  [[ -s $log ]] || fail "no frame log in $log: $(ls -la "$kivfx")"
  # "%s  %-16s  %5dx%-5d scale %3.0f%%  %5.1f fps  gpu %6.2f ms (max %6.2f)  cpu %5.2f ms (max %5.2f)"
  line='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}  Kiv Sorvaneth {7}240x8 {5}scale 100%  [ 0-9]{2}[0-9]+\.[0-9] fps  gpu [ 0-9-]{2}[0-9]+\.[0-9]{2} ms \(max [ 0-9]{2}[0-9]+\.[0-9]{2}\)  cpu [ 0-9][0-9]+\.[0-9]{2} ms \(max [ 0-9][0-9]+\.[0-9]{2}\)$'
  grep -Eq "$line" "$log" || fail "perf.log holds no line in the frame log's format: $(cat "$log")"
  ! grep -q $'\r' "$log" || fail "perf.log lines end with CR LF, not LF alone"
  echo "$name: $(grep -Ec "$passes" "$output") pass-timer lines; perf.log: $(cat "$log")"
  rm -f "$output"
  exit 0
fi
if ((status == 0)); then
  ((compare)) || exit 0
  [[ -f $windows_frame ]] || fail "kiv-winhost passed but wrote no $windows_frame"
  "$dumper" render "$linux_plugin" "$linux_frame"
  status=$?
  ((status == 77)) && skip "no OpenGL 4.1 context for the Linux plug-in"
  ((status == 0)) || fail "the Linux plug-in did not render the frame (exit $status)"
  echo "$name: comparing A, the DLL's frame, with B, the Linux plug-in's"
  "$dumper" compare "$windows_frame" "$linux_frame" "$tolerance" ||
    fail "the DLL and the Linux plug-in draw different pictures ($windows_frame, $linux_frame)"
  [[ -f $windows_frame.debris ]] || fail "kiv-winhost passed but wrote no $windows_frame.debris"
  echo "$name: comparing A, the DLL's debris frame, with B, the Linux plug-in's"
  "$dumper" compare "$windows_frame.debris" "$linux_frame.debris" "$tolerance" ||
    fail "the DLL and the Linux plug-in draw different debris ($windows_frame.debris, $linux_frame.debris)"
  exit 0
elif ((status == 77)); then
  skip "no OpenGL 4.1 core context under Wine here (see above)"
elif ((reached_plugin != 0)); then
  skip "Wine could not run kiv-winhost here (exit $status, see above)"
else
  fail "the DLL did not pass (see above)"
fi
