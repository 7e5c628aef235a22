#!/usr/bin/env bash
# A Slurm array job that renders a clip bank, one kiv-batch job a task:
#
#   build/linux/kiv-batch bank.json --list > bank-jobs.txt
#   sbatch --array=1-$(wc -l < bank-jobs.txt) scripts/slurm-bank.sh bank-jobs.txt
#
# Task N runs line N of the list (a kiv-render command with absolute paths, so
# every node needs the build and the bank's folders at the same paths, followed
# by the note of what the output was rendered from). A rerun of --list leaves
# out the outputs already complete and rendered from the same command and files.
#SBATCH --job-name=kiv-bank
#SBATCH --output=kiv-bank-%A_%a.log
#SBATCH --cpus-per-task=2
set -euo pipefail

list=${1:?usage: sbatch --array=1-N slurm-bank.sh JOBS.txt}
task=${SLURM_ARRAY_TASK_ID:?SLURM_ARRAY_TASK_ID is not set: run this as an array job}
line=$(sed -n "${task}p" "$list")
if [[ -z $line ]]; then
  echo "slurm-bank: $list has no line $task" >&2
  exit 2
fi
echo "slurm-bank: task $task: $line" >&2
exec bash -c "$line"
