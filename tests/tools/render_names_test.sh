# Outputs and inputs are files whatever their names hold: a colon that names no
# codec ("take:2.mov", which FFmpeg would read as the protocol "take"), and "%20",
# which must not turn into a space. Every container is written under such names,
# each file probed under a plain name, and read back as an input under its own.
source "$(dirname "$0")/render_test_lib.sh"
[[ -n $MEDIA ]] || { echo "no media tool given" >&2; exit 1; }

names=('take:2' 'take%20two')
outputs=()
for name in "${names[@]}"; do
  for extension in mov mp4 webm gif png; do outputs+=(-o "$name.$extension"); done
done
outputs+=(-o 'cut:3.mov:hap-q' -o 'frame:%02d.png')
"$KIV_RENDER" --size 64x36 --fps 10 --frames 3 "${outputs[@]}" 2>log.txt ||
  fail "writing names with a colon or %20: $(cat log.txt)"
for name in "${names[@]}"; do
  for extension in mov mp4 webm gif; do
    file="$name.$extension"
    [[ -s $file ]] || { fail "'$file' was not written: $(ls)"; continue; }
    cp -- "$file" "plain.$extension"
    [[ $(probe_value "plain.$extension" video frames) == 3 ]] ||
      fail "'$file' does not hold three frames: $("$MEDIA" probe "plain.$extension")"
  done
  [[ -s $name.png ]] || fail "'$name.png' was not written: $(ls)"
done
cp -- 'cut:3.mov' plain_hap.mov 2>/dev/null
[[ $(probe_value plain_hap.mov video tag) == HapY ]] || fail "'cut:3.mov' is not HAP Q: $(ls)"
[[ -s frame:00.png && -s frame:02.png ]] || fail "the sequence 'frame:%02d.png' was not written: $(ls)"
ls | grep -q ' ' && fail "%20 became a space: $(ls)"

# Read back: clips and an FFmpeg still under such names, and a clip's sound.
for input in 'take:2.mp4' 'take%20two.webm' 'take:2.gif'; do
  "$KIV_RENDER" "$input" --set Mix=0 -o back.png 2>log.txt || fail "reading '$input': $(cat log.txt)"
  grep -qF " from $input (" log.txt || fail "'$input' read back: $(cat log.txt)"
done
"$MEDIA" clip sound.mp4 0.4 aac && cp sound.mp4 'sound:1.mp4' || fail "making the clip with sound"
"$KIV_RENDER" 'sound:1.mp4' --set Mix=0 -o 'out:1.mov' 2>log.txt || fail "a clip with sound: $(cat log.txt)"
cp -- 'out:1.mov' plain_sound.mov 2>/dev/null
[[ $(probe_value plain_sound.mov audio codec) == pcm_s16le ]] || fail "'out:1.mov' has no sound: $(ls)"

# Two names of one file are one output, refused before anything is written.
# "short/.." is the folder above deep/er, not this one.
mkdir -p real deep/er && ln -s real linked && ln -s deep/er short
# first | second | message
for pair in 's.mov|./s.mov|are one file' 'real/s.mov|linked/s.mov|are one file' \
  'deep/s.mov|short/../s.mov|are one file' 's.png|./s.png|are one file'; do
  IFS='|' read -r first second message <<<"$pair"
  "$KIV_RENDER" --size 64x36 --frames 2 -o "$first" -o "$second" 2>err.txt
  got=$?
  [[ $got -eq 2 ]] || fail "$first and $second: exit $got, expected 2 ($(cat err.txt))"
  grep -qF "kiv-render: error: '$first' and '$second' $message" err.txt || fail "$first and $second: $(cat err.txt)"
  [[ ! -e $first ]] || fail "$first and $second: a file was written"
done
"$KIV_RENDER" --size 64x36 --frames 2 -o real/s.png -o s.png 2>log.txt || fail "two files of one name: $(cat log.txt)"
[[ -s real/s.png && -s s.png ]] || fail "two files of one name in two folders were not both written"

finish
