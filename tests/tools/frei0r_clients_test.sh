#!/usr/bin/env bash
# The frei0r filter in ffmpeg, melt and gst-launch-1.0 gives kiv-render's frames of the same
# clip, values and times; without its plug-in or GL it passes frames through and says why.
# Kdenlive's description of it shows the plug-in's defaults, ranges and options, and the
# values Kdenlive sets from it give kiv-render's frames in melt.
# Arguments: FILTER.so KIV_RENDER RENDER_CHECK HOST_CHECK WORK_DIR KDENLIVE_EFFECT.xml
source "$(dirname "${BASH_SOURCE[0]}")/check_lib.sh"
FILTER=$1
KIV_RENDER=$2
CHECK=$3
WORK=$5
KDENLIVE_EFFECT=$6
start_in "$WORK"
export FREI0R_PATH
FREI0R_PATH=$(dirname "$FILTER")
for tool in ffmpeg melt gst-launch-1.0; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup installs it)"; exit 1; }
done

# Every frame of pattern A (numbered from FIRST_A) equals pattern B's (from FIRST_B).
same_frames() {
  local a=$1 first_a=$2 b=$3 first_b=$4 count=$5 what=$6 i
  for ((i = 0; i < count; ++i)); do
    local fa fb
    fa=$(printf "$a" $((first_a + i)))
    fb=$(printf "$b" $((first_b + i)))
    [[ -f $fa ]] || { fail "$what: $fa was not written"; return; }
    "$CHECK" same "$fa" "$fb" >/dev/null || { fail "$what: frame $i differs from kiv-render's"; return; }
  done
}

# An opaque moving clip whose width is a multiple of 64: ffmpeg 5.1's frei0r filter loses
# frame times at other widths (checked at the end). As PNGs and as a PNG-in-MOV clip, so
# every reader turns it into the same RGBA.
ffmpeg -v error -f lavfi -i testsrc2=size=128x72:rate=25 -frames:v 10 -pix_fmt rgb24 in_%02d.png
ffmpeg -v error -framerate 25 -start_number 1 -i in_%02d.png -c:v png clip.mov
cat > p128 <<'PROFILE'
description=128x72 at 25 fps
frame_rate_num=25
frame_rate_den=1
width=128
height=72
progressive=1
sample_aspect_num=1
sample_aspect_den=1
display_aspect_num=16
display_aspect_den=9
colorspace=709
PROFILE

# A picture with soft transparency: converted to the plug-in's premultiplied alpha and
# back exactly as kiv-render does.
"$CHECK" holed holed.png 128 72
ffmpeg -v error -loop 1 -framerate 25 -i holed.png -frames:v 3 \
  -vf "frei0r=filter_name=kiv_sorvaneth:filter_params=0.5555555556|0.8|0.5|0.16666666666666666|0|1" \
  -pix_fmt rgba holedff_%02d.png || fail "ffmpeg on a transparent picture failed"
"$KIV_RENDER" -q --fps 25 holed.png --frames 3 --set Strips=6 --set Tear=0.8 --set Mono=0 \
  --set Show=1 -o holedkr_%02d.png || fail "kiv-render on a transparent picture failed"
same_frames holedff_%02d.png 1 holedkr_%02d.png 0 3 "ffmpeg on a transparent picture"

# Strips 6 of 1 .. 10 and Speed 0.5 of 0 .. 3 as frei0r's 0 .. 1. Volume 3D, a name of two
# words, set by its name wherever a host takes names.
STRIPS=0.5555555556
SPEED=0.16666666666666666
KR_VALUES=(--set Strips=6 --set Tear=0.8 --set Mono=0 --set Show=1 --set "Volume 3D=1")
render() { "$KIV_RENDER" -q --fps 25 "$@"; }
render in_%02d.png "${KR_VALUES[@]}" -o kr_%02d.png || fail "kiv-render failed"
render in_%02d.png --frames 2 "${KR_VALUES[@]:0:8}" -o flat_%02d.png
"$CHECK" same flat_01.png kr_01.png >/dev/null && fail "Volume 3D changes nothing here: no test"

FFPARAMS="$STRIPS|0.8|0.5|$SPEED|0|1|0|1"
ffmpeg -v error -framerate 25 -start_number 1 -i in_%02d.png \
  -vf "frei0r=filter_name=kiv_sorvaneth:filter_params=$FFPARAMS" -pix_fmt rgba ff_%02d.png ||
  fail "ffmpeg failed"
same_frames ff_%02d.png 1 kr_%02d.png 0 10 "ffmpeg"

MELT_VALUES=(Strips=$STRIPS Tear=0.8 Speed=$SPEED Mono=0 Show=1 "Volume 3D=1")
for real_time in 0 -1; do
  melt -silent -profile p128 clip.mov -filter frei0r.kiv_sorvaneth "${MELT_VALUES[@]}" \
    -consumer avformat:melt${real_time}_%02d.png vcodec=png pix_fmt=rgba real_time=$real_time \
    >/dev/null 2>melt.log || fail "melt real_time=$real_time failed: $(tail -3 melt.log)"
  same_frames melt${real_time}_%02d.png 1 kr_%02d.png 0 10 "melt real_time=$real_time"
done

gst-launch-1.0 -q multifilesrc location=in_%02d.png index=1 stop-index=10 \
  caps=image/png,framerate=25/1 ! pngdec ! videoconvert ! frei0r-filter-kiv-sorvaneth \
  strips=$STRIPS tear=0.8 speed=$SPEED mono=0 show=1 volume-3d=1 ! videoconvert ! pngenc ! \
  multifilesink location=gst_%02d.png || fail "gst-launch-1.0 failed"
same_frames gst_%02d.png 0 kr_%02d.png 0 10 "GStreamer"

# A project rendered from its middle starts the effect afresh there, as kiv-render --start does.
melt -silent -profile p128 clip.mov -attach frei0r.kiv_sorvaneth "${MELT_VALUES[@]}" \
  -consumer xml:project.mlt >/dev/null 2>&1 || fail "melt could not write the project"
melt -silent -profile p128 project.mlt in=5 \
  -consumer avformat:seek_%02d.png vcodec=png pix_fmt=rgba real_time=0 >/dev/null 2>&1 ||
  fail "melt from the middle failed"
render in_%02d.png --start 0.2 "${KR_VALUES[@]}" -o start_%02d.png ||
  fail "kiv-render --start failed"
same_frames seek_%02d.png 1 start_%02d.png 0 5 "melt from frame 5"

# Two instances in one melt, each its own material and strips, one after the other.
render in_%02d.png --frames 5 --set Strips=6 --set Material=Sparks --set Debris=1 -o a_%02d.png
render in_%02d.png --frames 5 --set Strips=3 --set Material=Fragment --set Debris=1 -o b_%02d.png
"$CHECK" same a_04.png b_04.png >/dev/null && fail "the two materials' frames are the same: no test"
melt -silent -profile p128 \
  clip.mov out=4 -attach frei0r.kiv_sorvaneth Strips=$STRIPS Material=Sparks Debris=1 \
  clip.mov out=4 -attach frei0r.kiv_sorvaneth Strips=0.2222222222 Material=Fragment Debris=1 \
  -consumer avformat:two_%02d.png vcodec=png pix_fmt=rgba real_time=0 >/dev/null 2>&1 ||
  fail "melt with two instances failed"
same_frames two_%02d.png 1 a_%02d.png 0 5 "first of two instances"
same_frames two_%02d.png 6 b_%02d.png 0 5 "second of two instances"

# Kdenlive's description, read as Kdenlive reads it: a slider shows MLT's value times
# "factor" between "min" and "max" (it has no offset), a list shows the label at the place
# of the value in "paramlist" (Kdenlive reads a numeric default as a number and writes it
# back with six significant digits before it looks), and "default" is MLT's value. Each
# parameter as Kdenlive shows it at first: NAME|TITLE|SHOWN DEFAULT|MIN .. MAX or LABELS.
python3 - "$KDENLIVE_EFFECT" >kdenlive.txt <<'PY' || fail "Kdenlive's description does not read"
import sys, xml.etree.ElementTree as tree
effect = tree.parse(sys.argv[1]).getroot()
assert effect.get("tag") == "frei0r.kiv_sorvaneth", effect.get("tag")
for p in effect.iter("parameter"):
    title = p.find("name").text
    if p.get("type") == "list":
        values = p.get("paramlist").split(";")
        labels = p.find("paramlistdisplay").text.split(",")
        assert len(values) == len(labels), p.get("name")
        default = format(float(p.get("default")), "g")
        print(f'{p.get("name")}|{title}|{labels[values.index(default)]}|{",".join(labels)}')
    else:
        assert p.get("type") == "animated" and p.get("offset") in (None, "0"), p.get("name")
        shown = float(p.get("default")) * float(p.get("factor", "1"))
        print(f'{p.get("name")}|{title}|{shown:g}|{float(p.get("min")):g} .. {float(p.get("max")):g}')
PY
cat kdenlive.txt
while IFS='|' read -r name title shown range; do
  line=$(grep "^$name|" kdenlive.txt)
  [[ $line == "$name|$title|$shown|$range" ]] ||
    fail "Kdenlive shows '$line', not '$name|$title|$shown|$range'"
done <<'EXPECTED'
Strips|Strips|4|1,2,3,4,5,6,7,8,9,10
Tear|Tear|0.5|0 .. 1
Speed|Speed|0.5|0 .. 3
Volume 3D|Volume 3D|0|0 .. 1
Motion Mode|Motion Mode|No Motion|No Motion,Motion
Motion Sens|Motion Sens|0.6|0 .. 1
Motion Decay|Motion Decay|0.92|0 .. 0.99
Debris|Debris|0.35|0 .. 1
Material|Material|None|None,Auto,Fragment,Solid,Leaf Paper,Water,Viscous,Gas Fire,Light,Sparks,Sand Dust,Digital
Inertia|Inertia|1|0 .. 2
Scope|Scope|Person|Full Frame,Person
Mask Source|Mask Source|Alpha (KivAlpha)|Alpha (KivAlpha),Luma Key
Luma Key|Luma Key|0.12|0 .. 1
Render Scale|Render Scale|Auto|Auto,Full,75%,50%
EXPECTED
# Every parameter MLT knows, and no other.
melt -query filter=frei0r.kiv_sorvaneth 2>/dev/null | sed -n 's/^ *title: //p' | tail -n +2 |
  sort >mlt_names.txt
cut -d'|' -f1 kdenlive.txt | sort >kdenlive_names.txt
diff mlt_names.txt kdenlive_names.txt >/dev/null ||
  fail "Kdenlive's description and MLT name different parameters: $(diff mlt_names.txt kdenlive_names.txt)"
# A clip with the effect as Kdenlive adds it (every parameter at the description's default,
# Strips picked as 6 from its list) renders as kiv-render with the plug-in's defaults.
mapfile -t KDENLIVE_VALUES < <(python3 - "$KDENLIVE_EFFECT" <<'PY'
import sys, xml.etree.ElementTree as tree
for p in tree.parse(sys.argv[1]).getroot().iter("parameter"):
    value = p.get("default")
    if p.get("name") == "Strips":
        labels = p.find("paramlistdisplay").text.split(",")
        value = p.get("paramlist").split(";")[labels.index("6")]
    print(f'{p.get("name")}={value}')
PY
)
melt -silent -profile p128 clip.mov -filter frei0r.kiv_sorvaneth "${KDENLIVE_VALUES[@]}" \
  -consumer avformat:kd_%02d.png vcodec=png pix_fmt=rgba real_time=-1 >/dev/null 2>&1 ||
  fail "melt with Kdenlive's values failed"
render in_%02d.png --set Strips=6 -o kdkr_%02d.png || fail "kiv-render with the defaults failed"
same_frames kd_%02d.png 1 kdkr_%02d.png 0 10 "melt with Kdenlive's values"

# Where ffmpeg loses the times, frames are counted at 25 fps, with a word on it.
ffmpeg -v error -f lavfi -i testsrc2=size=160x90:rate=25 -frames:v 4 -pix_fmt rgb24 odd_%02d.png
ffmpeg -v error -framerate 25 -start_number 1 -i odd_%02d.png \
  -vf "frei0r=filter_name=kiv_sorvaneth:filter_params=$FFPARAMS" -pix_fmt rgba oddff_%02d.png \
  2>odd.log || fail "ffmpeg at 160x90 failed"
grep -q "counting frames at 25 fps" odd.log || fail "no word on the lost frame times: $(cat odd.log)"
render odd_%02d.png "${KR_VALUES[@]}" -o oddkr_%02d.png
same_frames oddff_%02d.png 1 oddkr_%02d.png 0 4 "ffmpeg at 160x90"

# Without the FFGL plug-in, and without GL: frames pass through, and stderr says why.
pass_through() {
  local what=$1 expect=$2
  shift 2
  env "$@" ffmpeg -v error -framerate 25 -start_number 1 -i in_%02d.png -frames:v 2 \
    -vf "frei0r=filter_name=kiv_sorvaneth:filter_params=$FFPARAMS" -pix_fmt rgba pt_%02d.png \
    2>pt.log || fail "$what: ffmpeg failed: $(cat pt.log)"
  grep -q "$expect" pt.log || fail "$what: stderr does not say '$expect': $(cat pt.log)"
  "$CHECK" same pt_01.png in_01.png >/dev/null || fail "$what: the frame did not pass through"
  "$CHECK" same pt_02.png in_02.png >/dev/null || fail "$what: the frame did not pass through"
}
pass_through "no plug-in" "Kiv_Sorvaneth.so is not there" KIV_SORVANETH_PLUGIN=$PWD/none.so
pass_through "no GL" "no OpenGL 4.1 context" __EGL_VENDOR_LIBRARY_FILENAMES=$PWD/none.json

verdict
