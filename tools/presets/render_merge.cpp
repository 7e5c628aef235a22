#include "tools/presets/render_merge.h"

namespace kiv::presets {

void MergeRenderSettings(const RenderSettings& from, RenderSettings* into) {
  if (from.size) into->size = from.size;
  if (from.fps) into->fps = from.fps;
  if (from.bpm) into->bpm = from.bpm;
  if (from.background) into->background = from.background;
  if (from.codec) into->codec = from.codec;
  if (from.premultiplied) into->premultiplied = from.premultiplied;
  if (from.start) into->start = from.start;
  if (from.duration || from.frames) {
    into->duration = from.duration;
    into->frames = from.frames;
  }
  if (from.loop) into->loop = from.loop;
}

}  // namespace kiv::presets
