# Clips and image sequences loop: frame by frame at their own rate, frame n of
# the preview shows input frame n modulo the input's length.
source "$(dirname "$0")/preview_test_lib.sh"

mkdir -p seq
"$CHECK" solid seq/f_0.png 96 54 230 40 40 255 || fail "no test picture"
"$CHECK" solid seq/f_1.png 96 54 40 230 40 255
"$CHECK" solid seq/f_2.png 96 54 40 40 230 255
# The same three pictures as a clip.
"$KIV_RENDER" 'seq/f_%d.png' --fps 30 --set Mix=0 --set Inertia=0 -o clip.mov -q || fail "kiv-render could not make the clip"

# input | frames drawn | the input frame the last one shows | tolerance
check_loop() {
  local input=$1 frames=$2 shown=$3 tolerance=$4
  run_preview "$input" --fps 30 --frames "$frames" --side-by-side --background black \
    --screenshot "shot_$frames.png" >out.txt 2>err.txt
  local code=$?
  [[ $code -eq 0 ]] || fail "$input: kiv-preview exited $code: $(cat err.txt)"
  read -r x y w h ix iy iw ih <<<"$(picture_rects out.txt)"
  [[ ${iw:-} == 96 ]] || fail "$input: no input view: $(cat out.txt)"
  "$CHECK" over-straight "shot_$frames.png" "${ix:-0}" "${iy:-0}" "seq/f_$shown.png" 0 0 0 "$tolerance" ||
    fail "$input: after $frames frames the input view is not frame $shown"
}

check_loop 'seq/f_%d.png' 5 1 1
check_loop 'seq/f_%d.png' 7 0 1
# A clip decodes forwards only: going round again reopens it. ProRes keeps the
# colours within a few levels.
check_loop clip.mov 5 1 6
finish
