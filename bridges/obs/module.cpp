// The OBS module: one video filter, "Kiv Sorvaneth".
#include <obs-module.h>

#include <cstdlib>

#include "bridges/obs/plugin_share.h"
#include "bridges/obs/sorvaneth_filter.h"

OBS_DECLARE_MODULE()

MODULE_EXPORT const char* obs_module_name(void) { return "Kiv Sorvaneth"; }

MODULE_EXPORT const char* obs_module_description(void) {
  return "The Kiv Sorvaneth FFGL video effect as a filter, drawn in OBS's own OpenGL context";
}

bool obs_module_load(void) {
  // The plug-in follows the time its host sends, not its own wall clock, only when this
  // is set before its first frame: then a filter's frames follow OBS's frame times, as a
  // render's follow its frame numbers.
  setenv("FX_DEMO_CLOCK", "1", 1);
  kiv::obs::RegisterSorvanethFilter();
  blog(LOG_INFO, "[Kiv Sorvaneth] module %s loaded", KIV_VERSION);
  return true;
}

void obs_module_unload(void) { kiv::obs::ReleasePlugin(); }
