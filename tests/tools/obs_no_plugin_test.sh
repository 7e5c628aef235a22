#!/usr/bin/env bash
# The OBS module alone in a folder, with no plug-in beside it or installed: the filter
# must pass the picture through and say why in OBS's log.
# Usage: obs_no_plugin_test.sh OWN_DISPLAY TEST_PROGRAM MODULE SCRATCH
set -euo pipefail
own_display=$1 program=$2 module=$3 scratch=$4
rm -rf "$scratch"
mkdir -p "$scratch/alone"
cp "$module" "$scratch/alone/"
if [[ -e /usr/lib/x86_64-linux-gnu/kiv/Kiv_Sorvaneth.so ]]; then
  echo "obs_no_plugin: the plug-in is installed on this machine; nothing to test" >&2
  exit 77
fi
KIV_OBS_MODULE_ALONE=1 KIV_OBS_MODULE=$scratch/alone/$(basename "$module") KIV_OBS_TEST_DIR=$scratch \
  bash "$own_display" "-screen 0 640x480x24" "$program" --gtest_filter='ObsFilterWithoutPlugin.*'
