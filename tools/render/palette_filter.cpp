/*
 * Turns opaque RGBA frames into 256-colour PAL8 frames for GIF through an FFmpeg filter graph. The
 * graph runs from a buffer source into split, then palettegen and paletteuse, and ends at a buffer
 * sink limited to PAL8. Open builds and configures the graph once; Push is called per frame and
 * then with null to drain it. The object owns the graph, which the destructor frees along with the
 * source and sink contexts inside it.
 */
#include "tools/render/palette_filter.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

namespace kiv::render {

std::unique_ptr<PaletteFilter> PaletteFilter::Open(int width, int height, FrameRate rate,
                                                   std::string* error) {
  std::unique_ptr<PaletteFilter> filter(new PaletteFilter());
  filter->graph_ = avfilter_graph_alloc();
  // The time base is the inverse of the rate, so 30000/1001 fps gives time_base=1001/30000.
  // pix_fmt is passed as the enum's integer value.
  const std::string sourceArguments = "video_size=" + std::to_string(width) + "x" +
                                      std::to_string(height) +
                                      ":pix_fmt=" + std::to_string(AV_PIX_FMT_RGBA) +
                                      ":time_base=" + std::to_string(rate.denominator) + "/" +
                                      std::to_string(rate.numerator) + ":pixel_aspect=1/1";
  int status = avfilter_graph_create_filter(&filter->source_, avfilter_get_by_name("buffer"), "in",
                                            sourceArguments.c_str(), nullptr, filter->graph_);
  // Each step runs only if every earlier one succeeded, so the first failure's code is the one
  // reported.
  if (status >= 0) {
    status = avfilter_graph_create_filter(&filter->sink_, avfilter_get_by_name("buffersink"), "out",
                                          nullptr, nullptr, filter->graph_);
  }
  if (status >= 0) {
    const AVPixelFormat formats[] = {AV_PIX_FMT_PAL8, AV_PIX_FMT_NONE};
    status = av_opt_set_int_list(filter->sink_, "pix_fmts", formats, AV_PIX_FMT_NONE,
                                 AV_OPT_SEARCH_CHILDREN);
  }
  // The source's output is linked to the first unlabelled input of the graph text, and the text's
  // last output to the sink. Both lists are freed on every path.
  AVFilterInOut* outputs = avfilter_inout_alloc();
  AVFilterInOut* inputs = avfilter_inout_alloc();
  if (status >= 0) {
    outputs->name = av_strdup("in");
    outputs->filter_ctx = filter->source_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = filter->sink_;
    // A palette per frame follows the effect's changing colours better than one
    // for the whole clip, and needs no second pass.
    status = avfilter_graph_parse_ptr(
        filter->graph_,
        "split[a][b];[a]palettegen=stats_mode=single:reserve_transparent=0[p];"
        "[b][p]paletteuse=new=1:dither=sierra2_4a",
        &inputs, &outputs, nullptr);
  }
  avfilter_inout_free(&inputs);
  avfilter_inout_free(&outputs);
  if (status >= 0) status = avfilter_graph_config(filter->graph_, nullptr);
  if (status < 0) {
    *error = "cannot set up the GIF palette filters: " + AvError(status);
    // Returning drops `filter`, whose destructor frees the partly built graph.
    return nullptr;
  }
  return filter;
}

PaletteFilter::~PaletteFilter() { avfilter_graph_free(&graph_); }

bool PaletteFilter::Push(AVFrame* rgba, std::vector<FramePtr>* paletted, std::string* error) {
  // With KEEP_REF the caller still owns `rgba`, and the source takes its own reference. A null
  // frame marks the end, after which draining runs until EOF.
  int status = av_buffersrc_add_frame_flags(source_, rgba, AV_BUFFERSRC_FLAG_KEEP_REF);
  if (status < 0) {
    *error = "GIF palette filters: " + AvError(status);
    return false;
  }
  // Drains every finished frame, which may be none. EAGAIN (more input needed) and EOF both count
  // as success.
  for (;;) {
    FramePtr out(av_frame_alloc());
    status = av_buffersink_get_frame(sink_, out.get());
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
    if (status < 0) {
      *error = "GIF palette filters: " + AvError(status);
      return false;
    }
    paletted->push_back(std::move(out));
  }
}

}  // namespace kiv::render
