# What the preview sends the plug-in, read back from a probe plug-in that draws
# its uniforms: the host time and tempo as kiv-render sends them, the values
# of --set, one frame call per frame, and the plug-in's size.
source "$(dirname "$0")/preview_test_lib.sh"

[[ -n $PROBE_PLUGIN ]] || { echo "no probe plug-in built: skipped" >&2; exit 77; }
# Frames 27 to 30 at 30 fps: the last at host time 1.0 s, where 90 BPM is 3/8 of a bar.
run_preview --plugin "$PROBE_PLUGIN" --size 160x90 --start 0.9 --frames 4 --bpm 90 \
  --set Strips=7.25 --set Render_Scale=Full --background black --screenshot shot.png >out.txt 2>err.txt
code=$?
[[ $code -eq 0 ]] || fail "kiv-preview exited $code: $(cat err.txt)"
read -r x y w h _ <<<"$(picture_rects out.txt)"
[[ ${w:-} == 160 ]] || fail "the picture is not shown pixel for pixel: $(cat out.txt)"

# column | value | float or int | what it is
probe() {
  "$CHECK" probe shot.png "${x:-0}" "$((${y:-0} + ${h:-2} / 2))" "${w:-0}" "$1" "$2" "$3" ||
    fail "column $1: $4"
}
probe 0 1.0 float "time: the host time of frame 30"
probe 2 4 int "frame: one frame call per frame drawn"
probe 3 160 float "resolution: the plug-in's width"
probe 4 90 float "resolution: the plug-in's height"
probe 5 90 float "bpm: the tempo asked for"
probe 6 0.375 float "phase: 1 s at 90 BPM is 3/8 of a bar"
probe 7 7.25 float "Strips: as set"
probe 8 1 float "Render_Scale: the index of its label Full"
finish
