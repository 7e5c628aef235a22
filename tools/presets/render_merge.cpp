/*
 * Combines two sets of render settings: each setting `from` has overwrites the one in `into`,
 * while codecs are added one at a time through SetContainerCodec instead of replacing the whole
 * list.
 */
#include "tools/presets/render_merge.h"

#include "tools/presets/codec_names.h"

namespace kiv::presets {

void MergeRenderSettings(const RenderSettings& from, RenderSettings* into) {
  if (from.size) into->size = from.size;
  if (from.fps) into->fps = from.fps;
  if (from.bpm) into->bpm = from.bpm;
  if (from.background) into->background = from.background;
  for (const std::string& codec : from.codecs) SetContainerCodec(codec, &into->codecs);
  if (from.crf) into->crf = from.crf;
  if (from.speed) into->speed = from.speed;
  if (from.premultiplied) into->premultiplied = from.premultiplied;
  if (from.start) into->start = from.start;
  // Both are copied together, so whichever one `from` leaves unset is cleared in `into`.
  if (from.duration || from.frames) {
    into->duration = from.duration;
    into->frames = from.frames;
  }
  if (from.loop) into->loop = from.loop;
}

}  // namespace kiv::presets
