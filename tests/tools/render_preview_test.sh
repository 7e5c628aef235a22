# Quick looks before a long render: --at renders the one frame a full render
# has at that time (every frame before it runs as warm-up, so it is the same
# frame, bit for bit); a stated shorter warm-up renders fewer frames; --draft
# renders at half size. Each summary gives the rate to estimate a long render.
source "$(dirname "$0")/render_test_lib.sh"

moving=(--size 96x54 --fps 12 --set Speed=2)
"$KIV_RENDER" "${moving[@]}" --frames 13 -o 'full_%02d.png' 2>log.txt || fail "full render: $(cat log.txt)"

"$KIV_RENDER" "${moving[@]}" --at 1 -o at.png 2>log.txt || fail "--at: $(cat log.txt)"
grep -q '^kiv-render: 1 frame 96x54 at 12 fps from the demo subject after 12 warm-up frames -> at.png (PNG) in [0-9.]* s (13 frames rendered at [0-9.]* fps) on [^ ].*$' log.txt ||
  fail "--at summary: $(cat log.txt)"
"$CHECK" same at.png full_12.png || fail "--at 1 is not frame 12 of the full render"
"$CHECK" same at.png full_11.png && fail "frames 11 and 12 are alike: the check above proves nothing"

"$KIV_RENDER" "${moving[@]}" --at 1 --warmup 0.25 -o at_short.png 2>log.txt || fail "--warmup: $(cat log.txt)"
grep -q 'after 3 warm-up frames .*(4 frames rendered at' log.txt || fail "--warmup summary: $(cat log.txt)"
"$CHECK" size at_short.png 96 54 >/dev/null || fail "--warmup output"

"$KIV_RENDER" "${moving[@]}" --frames 2 --draft -o draft.png --contact-sheet draft_sheet.png 2>log.txt ||
  fail "--draft: $(cat log.txt)"
grep -q '^kiv-render: 2 frames 48x27 at 12 fps as a draft (half size, Render_Scale 50%) from the demo subject.* in [0-9.]* s ([0-9.]* fps) on [^ ].*$' log.txt ||
  fail "--draft summary: $(cat log.txt)"
"$CHECK" size draft.png 48 27 >/dev/null || fail "the draft is not half size"
# A preset saved from a draft is for the full render, and the line naming it says so.
"$KIV_RENDER" "${moving[@]}" --frames 1 --draft -o draft1.png --save-preset draft.json 2>log.txt ||
  fail "--draft --save-preset: $(cat log.txt)"
grep -q "draft.json (preset; without --draft's half size and Render_Scale 50%)" log.txt ||
  fail "--draft --save-preset summary: $(cat log.txt)"
grep -q '"Render_Scale": "Auto"' draft.json || fail "the draft's Render_Scale was saved: $(cat draft.json)"
"$KIV_RENDER" "${moving[@]}" --draft --save-preset draft_only.json 2>log.txt || fail "--draft preset only: $(cat log.txt)"
grep -q "wrote the preset draft_only.json (24 parameters; without --draft's half size and Render_Scale 50%)" log.txt ||
  fail "--draft preset only: $(cat log.txt)"

finish
