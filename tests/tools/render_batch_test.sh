# A clip bank through kiv-batch: three inputs (one of them broken) times two
# looks with -j 2. The broken input's two jobs fail with their logs shown, the
# other four finish; a rerun skips those four, renders again what changed and
# never takes a partial file for a finished one. The same bank through a
# stand-in ssh on two machines, and the Slurm script's task run by hand from the
# printed job list. Banks of slow jobs stopped by signals to kiv-batch alone.
# Arguments: the render test's, then KIV_BATCH SLURM_SCRIPT SLOW_PLUGIN.
source "$(dirname "$0")/render_test_lib.sh"
BATCH=$7
SLURM=$8
SLOW_PLUGIN=$9

mkdir in
"$CHECK" holed in/holed.png 64 36 >/dev/null || fail "making the picture"
"$MEDIA" clip in/clip.mp4 0.4 none || fail "making the clip"
head -c 4000 /dev/zero | tr '\0' 'x' >in/broken.mov
cat >bank.json <<'JSON'
{
  "inputs": "in/",
  "looks": ["paper", "colour"],
  "output": "out/{input}_{look}.mov",
  "render": {"size": "64x36", "frames": 3}
}
JSON
good=(out/clip_colour.mov out/clip_paper.mov out/holed_colour.mov out/holed_paper.mov)

"$BATCH" bank.json -j 2 2>log.txt
status=$?
((status == 1)) || fail "a bank with failed jobs exits $status, not 1"
grep -q '^kiv-batch: 4 done, 0 skipped, 2 failed in ' log.txt || fail "first summary: $(cat log.txt)"
for look in paper colour; do
  grep -q "^kiv-batch: failed: broken.mov with the look $look -> .*/out/broken_$look.mov (exit code 3); its log .*broken_$look.mov.log:" log.txt ||
    fail "the failure of broken.mov with $look is not reported: $(cat log.txt)"
done
(($(grep -c "kiv-render: error: cannot read '.*broken.mov'" log.txt) == 2)) ||
  fail "the failed jobs' logs are not shown: $(cat log.txt)"
for file in "${good[@]}"; do
  [[ $(probe_value "$file" video frames) == 3 ]] || fail "$file is not a 3-frame clip"
done
[[ ! -e out/broken_paper.mov && ! -e out/broken_colour.mov ]] || fail "a failed job left an output"
(($(wc -l <bank.logs/joblog.tsv) == 7)) || fail "parallel did not log six jobs"
# The same input with two looks gives two different clips.
"$MEDIA" frames out/holed_paper.mov 'paper_%d.png' >/dev/null && "$MEDIA" frames out/holed_colour.mov 'colour_%d.png' >/dev/null
"$CHECK" same paper_2.png colour_2.png && fail "the two looks rendered the same frames"

# A rerun skips the finished outputs, untouched, and tries the failed jobs again.
touch -d '2001-01-01' "${good[@]}"
"$BATCH" bank.json -j 2 2>log.txt
(($? == 1)) || fail "the rerun does not exit 1"
grep -q '^kiv-batch: 0 done, 4 skipped, 2 failed in ' log.txt || fail "rerun summary: $(cat log.txt)"
for file in "${good[@]}"; do
  [[ $(stat -c %Y "$file") == $(date -d '2001-01-01' +%s) ]] || fail "$file was rendered again"
done

# A job stopped half way leaves only kiv-render's hidden partial file: not done.
# A rerun removes the partial files no process writes any more: of this machine
# with a PID that is gone, or of another machine untouched for a day; never one
# whose writer may still run.
rm out/clip_paper.mov
host=$(hostname)
sleep 60 &
alive=$!
true &
gone=$!
wait $gone
for name in "$host-$gone-0" "$host-$alive-0" "elsewhere-$gone-0" "faraway-5-0" "$gone-0"; do
  head -c 1000 /dev/zero >"out/.clip_paper.mov.kiv-partial-$name"
done
touch -d '2 days ago' out/.clip_paper.mov.kiv-partial-faraway-5-0
"$BATCH" bank.json -j 2 2>log.txt
grep -q '^kiv-batch: 1 done, 3 skipped, 2 failed in ' log.txt || fail "partial rerun: $(cat log.txt)"
grep -q '^kiv-batch: removed 2 partial files that no render is writing$' log.txt ||
  fail "stale partial files not reported: $(cat log.txt)"
[[ $(probe_value out/clip_paper.mov video frames) == 3 ]] || fail "the stopped job was not rendered again"
left=$(cd out && compgen -G '.*kiv-partial*' | sed 's/^.clip_paper.mov.kiv-partial-//' | sort)
[[ $left == "$(printf '%s\n' "$gone-0" "$host-$alive-0" "elsewhere-$gone-0" | sort)" ]] ||
  fail "partial files left: $left"
kill $alive
rm -f out/.clip_paper.mov.kiv-partial-*

# Once the broken input is gone, every job has succeeded: exit 0.
rm in/broken.mov
"$BATCH" bank.json 2>log.txt || fail "a complete bank exits non-zero: $(cat log.txt)"
grep -q '^kiv-batch: 0 done, 4 skipped, 0 failed in ' log.txt || fail "complete summary: $(cat log.txt)"

# Skipping goes by what an output was rendered from: a newer input renders its
# jobs again, a changed setting every job, --force every job.
touch -d '2001-01-01' "${good[@]}"
touch in/holed.png
"$BATCH" bank.json -j 2 2>log.txt
grep -q '^kiv-batch: 2 done, 2 skipped, 0 failed in ' log.txt || fail "newer input: $(cat log.txt)"
[[ out/holed_paper.mov -nt out/clip_paper.mov && out/holed_colour.mov -nt out/clip_colour.mov ]] ||
  fail "the newer input's outputs were not rendered again"
sed -i 's/"frames": 3/"frames": 2/' bank.json
"$BATCH" bank.json -j 2 2>log.txt
grep -q '^kiv-batch: 4 done, 0 skipped, 0 failed in ' log.txt || fail "changed setting: $(cat log.txt)"
[[ $(probe_value out/clip_colour.mov video frames) == 2 ]] || fail "the changed setting did not reach the output"
"$BATCH" bank.json -j 2 --force 2>log.txt
grep -q '^kiv-batch: 4 done, 0 skipped, 0 failed in ' log.txt || fail "--force: $(cat log.txt)"

# The job list for a cluster: one kiv-render command a line, finished jobs left
# out; the Slurm script's task N runs line N.
rm -r out
"$BATCH" bank.json --list >jobs.txt 2>log.txt || fail "--list: $(cat log.txt)"
(($(wc -l <jobs.txt) == 4)) || fail "the list does not hold four jobs: $(cat jobs.txt)"
grep -q 'kiv-batch: 4 jobs to run, 0 skipped' log.txt || fail "--list summary: $(cat log.txt)"
[[ ! -e out/clip_paper.mov ]] || fail "--list rendered something"
line=$(sed -n 3p jobs.txt)
[[ $line == *"--look paper"*"-o $PWD/out/holed_paper.mov && printf "* ]] || fail "line 3 is not holed with paper: $line"
SLURM_ARRAY_TASK_ID=3 bash "$SLURM" jobs.txt 2>log.txt || fail "the Slurm task failed: $(cat log.txt)"
[[ $(probe_value out/holed_paper.mov video frames) == 2 ]] || fail "the Slurm task did not render line 3"
(($(ls out | wc -l) == 1)) || fail "the Slurm task rendered more than its line: $(ls out)"
SLURM_ARRAY_TASK_ID=9 bash "$SLURM" jobs.txt 2>log.txt
(($? == 2)) && grep -q 'has no line 9' log.txt || fail "a task past the list: $(cat log.txt)"
"$BATCH" bank.json --list >jobs.txt 2>log.txt
(($(wc -l <jobs.txt) == 3)) || fail "the list still holds the finished job"

# Several machines through GNU parallel's ssh login file: a stand-in ssh runs
# the remote command here and notes the machine. Like sshd it gives the command
# the user's login shell in SHELL, which parallel's remote side runs jobs with
# (a test runner may well have none set).
cat >fake-ssh <<'SH'
#!/usr/bin/env bash
while [[ $1 == -* ]]; do shift; done
echo "$1" >>"$(dirname "$0")/machines-used.txt"
shift
[[ $1 == -- ]] && shift
SHELL=$(getent passwd "$(id -u)" | cut -d: -f7)
export SHELL=${SHELL:-/bin/sh}
exec bash -c "$*"
SH
chmod +x fake-ssh
printf '1/nodeA\n1/nodeB\n' >machines.txt
rm -r out

# A machine that takes the job but never starts it (parallel's remote side then
# reports success): a failure, never a stale log of an earlier run shown as its own.
printf '#!/bin/sh\nexit 0\n' >silent-ssh
chmod +x silent-ssh
PARALLEL_SSH=$PWD/silent-ssh "$BATCH" bank.json --sshloginfile machines.txt 2>log.txt
(($? == 1)) || fail "jobs that never started: kiv-batch exits 0: $(cat log.txt)"
grep -q '^kiv-batch: 0 done, 0 skipped, 4 failed' log.txt || fail "never-started summary: $(cat log.txt)"
(($(grep -c 'it ended without its output, on node[AB]); it wrote no log: its command never started there$' log.txt) == 4)) ||
  fail "jobs that never started are not reported as such: $(cat log.txt)"
grep -q 'kiv-render: ' log.txt && fail "an earlier run's log is shown: $(cat log.txt)"
PARALLEL_SSH=$PWD/fake-ssh "$BATCH" bank.json --sshloginfile machines.txt 2>log.txt ||
  fail "the bank over ssh: $(cat log.txt)"
grep -q '^kiv-batch: 4 done, 0 skipped, 0 failed' log.txt || fail "ssh summary: $(cat log.txt)"
[[ $(sort -u machines-used.txt | tr '\n' ' ') == "nodeA nodeB " ]] ||
  fail "the jobs did not go to both machines: $(sort machines-used.txt | uniq -c)"
for file in "${good[@]}"; do
  [[ $(probe_value "$file" video frames) == 2 ]] || fail "$file (over ssh) is not a 2-frame clip"
done

# Bad manifests are usage errors naming the problem.
check_refused() {
  printf '%s' "$1" >bad.json
  "$BATCH" bad.json 2>log.txt
  (($? == 2)) && grep -q "$2" log.txt || fail "manifest $1: $(cat log.txt)"
}
check_refused '{"inputs": "in/", "looks": ["paper", "dusk"], "output": "o/{input}_{look}.mov"}' "dusk"
check_refused '{"inputs": "none/*.mov", "output": "o/{input}.mov"}' "no input matches 'none/\*.mov'"
check_refused '{"inputs": "in/", "looks": ["paper", "colour"], "output": "o/{input}.mov"}' "a name of its own"
check_refused '{"inputs": "in/", "output": "o/{input}.mov", "render": {"fps": 0}}' 'bad "fps" 0'
check_refused '{"inputs": "in/", "output": "o/{input}.mov", "speed": 1}' "unknown key 'speed'"
check_refused $'{\n  "inputs": "in/",\n  "output": "o/{input}.mov"\n  "looks": "paper"\n}' \
  "bad.json:4:9: bad JSON: syntax error while parsing object - unexpected string literal; expected '}'"
# A codec its container does not hold: refused before any job starts.
check_refused '{"inputs": "in/", "output": "o/{input}.mp4:prores"}' 'is written in .mov files, not .mp4'
[[ ! -e o && ! -e bad.logs ]] || fail "a refused bank started jobs"

# Banks of slow jobs (the slow plug-in takes half a second a frame), stopped by
# a signal to kiv-batch alone, with no terminal: the running jobs stop and
# clean up, no other job starts, and the summary tells what is left.
mkdir slow
for name in a b c d e; do cp in/holed.png "slow/$name.png"; done
printf '#!/bin/sh\nexec "%s" --plugin "%s" "$@"\n' "$KIV_RENDER" "$SLOW_PLUGIN" >slow-render
chmod +x slow-render
cat >slow.json <<'JSON'
{"inputs": "slow/", "output": "slow-out/{input}.mov", "render": {"size": "64x36", "frames": 12}}
JSON
our_renders() { pgrep -f -- "-o $PWD/slow-out/" || true; }
# SIGNAL WHEN: "running" waits until the first render is writing its file;
# "early" sends it once GNU parallel has opened its job log, before it starts
# its jobs: it ignores SIGTERM until then.
stop_slow_bank() {
  rm -rf slow-out slow.logs log.txt
  setsid "$BATCH" slow.json -j 2 --renderer ./slow-render </dev/null >/dev/null 2>log.txt &
  local pid=$!
  if [[ $2 == early ]]; then
    for _ in $(seq 500); do
      [[ -e slow.logs/joblog.tsv ]] && break
      sleep 0.01
    done
  else
    for _ in $(seq 200); do
      compgen -G 'slow-out/.*kiv-partial*' >/dev/null && break
      sleep 0.1
    done
    compgen -G 'slow-out/.*kiv-partial*' >/dev/null || fail "SIG$1: no job started: $(cat log.txt)"
  fi
  kill -"$1" $pid
  wait $pid
  status=$?
  ((status == 130)) || fail "SIG$1 $2: exit $status, not 130: $(cat log.txt)"
  [[ -z $(our_renders) ]] || fail "SIG$1 $2: kiv-render still running: $(our_renders)"
  [[ -z $(ls -A slow-out 2>/dev/null) ]] || fail "SIG$1 $2: files left: $(ls -A slow-out)"
}
for signal in TERM INT HUP; do
  stop_slow_bank $signal running
  # -j 2: the first two jobs stopped, and none of the other three started.
  grep -q '^kiv-batch: interrupted: 0 done, 0 skipped, 0 failed, 2 stopped, 3 not started in .* s; 5 left for a rerun; logs in ' log.txt ||
    fail "SIG$signal summary: $(cat log.txt)"
  [[ $(cd slow.logs && ls | sort | tr '\n' ' ') == "a.mov.log b.mov.log joblog.tsv " ]] ||
    fail "SIG$signal: jobs started after the signal: $(ls slow.logs)"
done
# Jobs parallel starts after the signal never start their render (on a quick
# machine the first two may already have started, and are stopped).
stop_slow_bank TERM early
grep -Eq '^kiv-batch: interrupted: 0 done, 0 skipped, 0 failed, (0 stopped, 5|1 stopped, 4|2 stopped, 3) not started in ' log.txt ||
  fail "SIGTERM early: $(cat log.txt)"

# kill -9 leaves a partial file behind; the rerun removes it. Without -j, one
# job at a time on software GL (it spreads one render over every core).
rm -rf slow-out slow.logs slow/[cde].png
sed -i 's/"frames": 12/"frames": 2/' slow.json
"$BATCH" slow.json --renderer ./slow-render 2>log.txt &
pid=$!
for _ in $(seq 200); do
  partial=$(compgen -G 'slow-out/.*kiv-partial*' | head -1)
  [[ -n $partial ]] && break
  sleep 0.1
done
kill -KILL "$(sed 's/.*-\([0-9]*\)-[0-9]*$/\1/' <<<"$partial")"
wait $pid
(($? == 1)) && grep -q 'killed by signal 9' log.txt || fail "a killed job: $(cat log.txt)"
grep -q '^kiv-batch: 1 job at once: the GL here is software (-j sets it)$' log.txt ||
  fail "default job count: $(cat log.txt)"
# The second job started once the first had ended.
awk -F'\t' 'NR > 1 { start[$1] = $3; end[$1] = $3 + $4 }
  END { exit !(start[2] >= end[1] - 0.01) }' slow.logs/joblog.tsv ||
  fail "two jobs ran at once: $(cat slow.logs/joblog.tsv)"
[[ -e $partial ]] || fail "kill -9 left no partial file to clean up"
"$BATCH" slow.json --renderer ./slow-render 2>log.txt || fail "rerun after kill -9: $(cat log.txt)"
grep -q '^kiv-batch: removed 1 partial file that no render is writing$' log.txt ||
  fail "the killed job's partial file was not removed: $(cat log.txt)"
[[ ! -e $partial ]] || fail "the killed job's partial file is still there"

finish
