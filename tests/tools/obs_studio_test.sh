#!/usr/bin/env bash
# The real OBS Studio under Xvfb: a scene collection written here holds a media source
# (a test clip) with the "Kiv Sorvaneth" filter; obs records it to .mkv for a few seconds
# (--startrecording), then Stop Recording and Exit are clicked (xdotool), and the
# recording must exist and differ from the clip where the effect draws. With a
# screenshot path, a picture of OBS with the filter's properties is kept there.
#
#   obs_studio_test.sh <module> <work dir> [<screenshot.png>]
source "$(dirname "$0")/check_lib.sh"
module=$(realpath "$1")
screenshot=${3:+$(realpath -m "$3")}
start_in "$2"
work=$PWD
skip() {
  echo "obs_studio: SKIP $*"
  exit 77
}
for tool in obs Xvfb ffmpeg ffprobe xdotool; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup installs it)"
done

# A clip to record: five seconds of FFmpeg's test pattern.
ffmpeg -v error -f lavfi -i testsrc2=size=640x360:rate=30 -t 5 -pix_fmt yuv420p clip.mp4 ||
  fail "no test clip"

# OBS's own configuration in a home of its own: no first-run wizard, one profile
# recording to .mkv here, one scene collection.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
config=$XDG_CONFIG_HOME/obs-studio
mkdir -p "$config/basic/profiles/Kiv" "$config/basic/scenes" "$work/recordings"
# The module as a user's own plug-in; it finds the plug-in beside its real file.
mkdir -p "$config/plugins/kiv-sorvaneth-obs/bin/64bit" "$config/plugins/kiv-sorvaneth-obs/data"
ln -s "$module" "$config/plugins/kiv-sorvaneth-obs/bin/64bit/kiv-sorvaneth-obs.so"
cat >"$config/global.ini" <<INI
[General]
FirstRun=true
LastVersion=486539266
[Basic]
Profile=Kiv
ProfileDir=Kiv
SceneCollection=Kiv
SceneCollectionFile=Kiv
ConfigOnNewProfile=false
INI
cat >"$config/basic/profiles/Kiv/basic.ini" <<INI
[General]
Name=Kiv
[Output]
Mode=Simple
[SimpleOutput]
FilePath=$work/recordings
RecFormat=mkv
RecQuality=Small
RecEncoder=x264
StreamEncoder=x264
VBitrate=2500
[Video]
BaseCX=640
BaseCY=360
OutputCX=640
OutputCY=360
FPSType=0
FPSCommon=30
[Audio]
SampleRate=48000
INI
cat >"$config/basic/scenes/Kiv.json" <<JSON
{
  "name": "Kiv",
  "current_scene": "Scene",
  "current_program_scene": "Scene",
  "scene_order": [{"name": "Scene"}],
  "sources": [
    {
      "id": "ffmpeg_source", "versioned_id": "ffmpeg_source", "name": "Clip",
      "settings": {"local_file": "$work/clip.mp4", "is_local_file": true, "looping": true},
      "filters": [
        {"id": "kiv_sorvaneth_filter", "versioned_id": "kiv_sorvaneth_filter",
         "name": "Kiv Sorvaneth", "settings": {"Strips": 6}}
      ]
    },
    {
      "id": "scene", "versioned_id": "scene", "name": "Scene",
      "settings": {"id_counter": 1, "items": [
        {"name": "Clip", "id": 1, "visible": true, "locked": false,
         "pos": {"x": 0.0, "y": 0.0}, "scale": {"x": 1.0, "y": 1.0}, "rot": 0.0,
         "align": 5, "bounds_type": 0, "bounds": {"x": 0.0, "y": 0.0}}
      ]}
    }
  ]
}
JSON

# OBS on an X server of its own, recording from the start.
mkfifo display.fifo
Xvfb -displayfd 3 -screen 0 1280x800x24 3>display.fifo </dev/null >xvfb.log 2>&1 &
server=$!
read -r number <display.fifo
[[ -n ${number:-} ]] || { fail "Xvfb did not start: $(cat xvfb.log)"; verdict; }
export DISPLAY=:$number
obs_pid=
finish() {
  [[ -n $obs_pid ]] && kill -9 "$obs_pid" 2>/dev/null
  kill "$server" 2>/dev/null
  wait 2>/dev/null
}
trap finish EXIT
obs --multi --disable-missing-files-check --collection Kiv --profile Kiv --scene Scene \
  --startrecording >obs.out 2>&1 &
obs_pid=$!

# Recording for about four seconds once the file appears.
for ((i = 0; i < 600; ++i)); do
  compgen -G "$work/recordings/*.mkv" >/dev/null && break
  kill -0 "$obs_pid" 2>/dev/null || break
  sleep 0.1
done
compgen -G "$work/recordings/*.mkv" >/dev/null || { fail "OBS started no recording: $(tail -30 obs.out)"; verdict; }
sleep 4
# The main window's controls stand where OBS 29 puts them on a 1280x800 screen.
click() { xdotool mousemove "$1" "$2" click 1; }
if [[ -n $screenshot ]]; then
  click 264 531  # the clip in Sources
  sleep 1
  click 373 451  # Filters
  sleep 8
  ffmpeg -v error -y -f x11grab -video_size 1280x800 -i "$DISPLAY" -frames:v 1 "$screenshot" ||
    fail "no screenshot"
  click 904 695  # Close
  sleep 2
fi

# Stop Recording, then Exit: OBS closes the file and quits as a user's clicks make it.
click 958 577
for ((i = 0; i < 300; ++i)); do
  grep -q "Recording Stop" obs.out && break
  sleep 0.1
done
grep -q "Recording Stop" obs.out || fail "the recording did not stop: $(tail -5 obs.out)"
click 980 683
for ((i = 0; i < 600; ++i)); do
  kill -0 "$obs_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$obs_pid" 2>/dev/null; then
  fail "OBS did not quit within a minute of Exit"
  verdict
fi
wait "$obs_pid"
obs_pid=
grep -q "\[Kiv Sorvaneth\] running" obs.out || fail "the filter did not run in OBS: $(grep -i kiv obs.out)"

recording=$(ls "$work/recordings/"*.mkv | head -1)
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$recording")
awk -v d="$duration" 'BEGIN { exit !(d >= 2) }' || fail "the recording lasts ${duration:-no} s"

# One frame a second from both, compared: the effect must change much of the picture.
ffmpeg -v error -i "$recording" -vf "fps=1,scale=640:360,format=gray" -f rawvideo recorded.gray
ffmpeg -v error -i clip.mp4 -vf "fps=1,format=gray" -frames:v 2 -f rawvideo clip.gray
changed=$(python3 - <<'PY'
a = open("recorded.gray", "rb").read()[:640 * 360]
b = open("clip.gray", "rb").read()[:640 * 360]
print(sum(abs(x - y) > 24 for x, y in zip(a, b)) * 100 // max(1, len(a)))
PY
)
((changed >= 20)) || fail "only ${changed}% of the first recorded frame differs from the clip"
echo "obs_studio: recorded ${duration} s; ${changed}% of the first frame differs from the clip"
verdict
