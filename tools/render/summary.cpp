/*
 * Builds the one summary line piece by piece; the loop, draft and warm-up parts appear only when
 * they apply.
 */
#include "tools/render/summary.h"

#include <cstdio>

#include "tools/presets/decimal_text.h"

namespace kiv::render {

std::string FormatSummary(const SummaryFacts& facts) {
  std::string text = "kiv-render: " + std::to_string(facts.written) + " frame" +
                     (facts.written == 1 ? "" : "s") + " " + presets::FormatFrameSize(facts.size) +
                     " at " + presets::FormatFrameRate(facts.rate) + " fps";
  if (facts.loopSeconds > 0.0) {
    text +=
        ", a seamless loop (" + presets::FormatDecimal(facts.loopSeconds, 3) + " s cross-fade),";
  }
  if (facts.draft) text += " as a draft (half size, Render_Scale 50%)";
  text += " from " + facts.input;
  if (facts.warmup > 0) {
    text += " after " + std::to_string(facts.warmup) + " warm-up frame" +
            (facts.warmup == 1 ? "" : "s");
  }
  text += " ->";
  for (std::size_t i = 0; i < facts.outputs.size(); ++i) {
    // Joins outputs as "a", "a and b" or "a, b and c"; with no outputs the line has only " ->".
    text += (i == 0 ? " " : i + 1 == facts.outputs.size() ? " and " : ", ") + facts.outputs[i];
  }
  char timing[96];
  // Counts rendered frames, not written ones, and gives 0 fps when no time was measured rather
  // than dividing by zero.
  const double rate = facts.seconds > 0.0 ? facts.rendered / facts.seconds : 0.0;
  // The rendered count is shown only when warm-up or a loop head made it differ from the written
  // count.
  if (facts.rendered != facts.written) {
    std::snprintf(timing, sizeof timing, " in %.1f s (%lld frames rendered at %.1f fps)",
                  facts.seconds, static_cast<long long>(facts.rendered), rate);
  } else {
    std::snprintf(timing, sizeof timing, " in %.1f s (%.1f fps)", facts.seconds, rate);
  }
  text += timing;
  if (!facts.renderer.empty()) text += " on " + facts.renderer;
  return text;
}

}  // namespace kiv::render
