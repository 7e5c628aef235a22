// A small helper for the renderer's end-to-end tests: makes test pictures and
// compares the PNGs the renderer writes.
//
//   render_check holed OUT.png W H        a colour ramp with a soft-edged transparent hole
//   render_check redgreen OUT.png W H     opaque red on the left, transparent (green under it) on
//   the right render_check compare A.png B.png TOL  premultiplied values and alpha equal within
//   TOL/255 render_check compare-premultiplied A.png B.png TOL
//                                         the same, B holding premultiplied colour
//   render_check max-green A.png LIMIT    no visible pixel has a green above LIMIT
//   render_check alpha A.png              has both transparent and opaque pixels
//   render_check size A.png W H           the picture is W x H
//   render_check pixel A.png X Y R G B A TOL
//                                         the pixel at (X, Y) (from the top left) within TOL/255
//   render_check same A.png B.png         identical pixels
//   render_check psnr A.png B.png         prints the PSNR in dB of the premultiplied RGBA
//                                         values (99 for identical pictures)
//   render_check white A.png X Y W H MIN  at least MIN pure white pixels in the rectangle
//   render_check probe A.png COLUMN       the float the uniform-probe test plug-in wrote in
//                                         COLUMN of 16 (a --premultiplied render), printed
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/render/alpha.h"
#include "tools/render/png_io.h"

namespace {

using kiv::render::Image;

bool Load(const char* path, Image* image) {
  std::string error;
  if (kiv::render::ReadPng(path, image, &error)) return true;
  std::fprintf(stderr, "render_check: %s\n", error.c_str());
  return false;
}

// Red and green ramps, a blue check pattern, and inside the hole a colour
// (bright green) that must never show: it sits under alpha 0.
Image Holed(int width, int height) {
  Image image(width, height);
  const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
  const double radius = height / 4.0, soft = 6.0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.Row(y) + x * 4;
      const double d = std::hypot(x - cx, y - cy);
      const double alpha = std::clamp((d - radius) / soft, 0.0, 1.0);
      p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255.0));
      if (p[3] == 0) {
        p[0] = 0, p[1] = 255, p[2] = 0;
      } else {
        p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
        p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
        p[2] = ((x / 8 + y / 8) % 2) ? 200 : 60;
      }
    }
  }
  return image;
}

// The hidden colour under the transparent half must not bleed into the edge.
Image RedGreen(int width, int height) {
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.Row(y) + x * 4;
      const bool left = x <= width / 2;  // off the middle, so no scale lands on the edge
      p[0] = left ? 255 : 0;
      p[1] = left ? 0 : 255;
      p[2] = 0;
      p[3] = left ? 255 : 0;
    }
  }
  return image;
}

int Compare(const Image& a, const Image& b, int tolerance) {
  if (a.width != b.width || a.height != b.height) {
    std::fprintf(stderr, "render_check: sizes differ: %dx%d and %dx%d\n", a.width, a.height,
                 b.width, b.height);
    return 1;
  }
  int worst = 0, worstX = 0, worstY = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const std::uint8_t* p = a.Row(y) + x * 4;
      const std::uint8_t* q = b.Row(y) + x * 4;
      int difference = std::abs(p[3] - q[3]);
      for (int c = 0; c < 3; ++c) {
        difference = std::max(difference, std::abs(kiv::render::PremultiplyChannel(p[c], p[3]) -
                                                   kiv::render::PremultiplyChannel(q[c], q[3])));
      }
      if (difference > worst) worst = difference, worstX = x, worstY = y;
    }
  }
  std::printf("largest difference %d/255 at (%d, %d)\n", worst, worstX, worstY);
  return worst <= tolerance ? 0 : 1;
}

double Psnr(const Image& a, const Image& b) {
  double sum = 0.0;
  for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
    const std::uint8_t alphaA = a.pixels[i + 3], alphaB = b.pixels[i + 3];
    for (int c = 0; c < 4; ++c) {
      const int p = c == 3 ? alphaA : kiv::render::PremultiplyChannel(a.pixels[i + c], alphaA);
      const int q = c == 3 ? alphaB : kiv::render::PremultiplyChannel(b.pixels[i + c], alphaB);
      sum += static_cast<double>(p - q) * (p - q);
    }
  }
  const double mse = sum / static_cast<double>(a.pixels.size());
  return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

int Usage() {
  std::fprintf(stderr, "usage: render_check holed|compare|alpha|size|same ...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  Image a, b;
  if (command == "holed" && argc == 5) {
    std::string error;
    if (kiv::render::WritePng(argv[2], Holed(std::atoi(argv[3]), std::atoi(argv[4])), false,
                              &error))
      return 0;
    std::fprintf(stderr, "render_check: %s\n", error.c_str());
    return 1;
  }
  if (command == "redgreen" && argc == 5) {
    std::string error;
    if (kiv::render::WritePng(argv[2], RedGreen(std::atoi(argv[3]), std::atoi(argv[4])), false,
                              &error))
      return 0;
    std::fprintf(stderr, "render_check: %s\n", error.c_str());
    return 1;
  }
  if (command == "compare-premultiplied" && argc == 5) {
    if (!Load(argv[2], &a) || !Load(argv[3], &b)) return 1;
    // Compare premultiplies both; for b that gives back exactly what was read.
    kiv::render::Unpremultiply(b);
    return Compare(a, b, std::atoi(argv[4]));
  }
  if (command == "max-green" && argc == 4) {
    if (!Load(argv[2], &a)) return 1;
    int worst = 0;
    long visible = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
      if (a.pixels[i + 3] == 0) continue;
      ++visible;
      worst = std::max<int>(worst, a.pixels[i + 1]);
    }
    std::printf("%ld visible pixels, largest green %d\n", visible, worst);
    return visible > 0 && worst <= std::atoi(argv[3]) ? 0 : 1;
  }
  if (command == "compare" && argc == 5) {
    if (!Load(argv[2], &a) || !Load(argv[3], &b)) return 1;
    return Compare(a, b, std::atoi(argv[4]));
  }
  if (command == "same" && argc == 4) {
    if (!Load(argv[2], &a) || !Load(argv[3], &b)) return 1;
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels ? 0 : 1;
  }
  if (command == "alpha" && argc == 3) {
    if (!Load(argv[2], &a)) return 1;
    long transparent = 0, opaque = 0, partial = 0;
    for (std::size_t i = 3; i < a.pixels.size(); i += 4) {
      (a.pixels[i] == 0 ? transparent : a.pixels[i] == 255 ? opaque : partial) += 1;
    }
    std::printf("transparent %ld, opaque %ld, partial %ld\n", transparent, opaque, partial);
    return transparent > 0 && opaque > 0 ? 0 : 1;
  }
  if (command == "pixel" && argc == 10) {
    if (!Load(argv[2], &a)) return 1;
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]), tolerance = std::atoi(argv[9]);
    if (x < 0 || y < 0 || x >= a.width || y >= a.height) return 1;
    const std::uint8_t* p = a.Row(y) + x * 4;
    std::printf("(%d, %d, %d, %d)\n", p[0], p[1], p[2], p[3]);
    for (int c = 0; c < 4; ++c) {
      if (std::abs(p[c] - std::atoi(argv[5 + c])) > tolerance) return 1;
    }
    return 0;
  }
  if (command == "psnr" && argc == 4) {
    if (!Load(argv[2], &a) || !Load(argv[3], &b)) return 1;
    if (a.width != b.width || a.height != b.height) return 1;
    std::printf("%.2f\n", Psnr(a, b));
    return 0;
  }
  if (command == "white" && argc == 8) {
    if (!Load(argv[2], &a)) return 1;
    const int x0 = std::atoi(argv[3]), y0 = std::atoi(argv[4]);
    const int w = std::atoi(argv[5]), h = std::atoi(argv[6]);
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(a.height, y0 + h); ++y) {
      for (int x = std::max(0, x0); x < std::min(a.width, x0 + w); ++x) {
        const std::uint8_t* p = a.Row(y) + x * 4;
        count += p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
      }
    }
    std::printf("%d white pixels\n", count);
    return count >= std::atoi(argv[7]) ? 0 : 1;
  }
  if (command == "probe" && argc == 4) {
    if (!Load(argv[2], &a)) return 1;
    const int column = std::atoi(argv[3]);
    if (column < 0 || column > 15) return Usage();
    // Four bytes, red lowest, in the middle of the column.
    const std::uint8_t* p = a.Row(a.height / 2) + (a.width * (2 * column + 1) / 32) * 4;
    const std::uint32_t bits =
        p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    std::printf("%.9g\n", value);
    return 0;
  }
  if (command == "size" && argc == 5) {
    if (!Load(argv[2], &a)) return 1;
    std::printf("%dx%d\n", a.width, a.height);
    return a.width == std::atoi(argv[3]) && a.height == std::atoi(argv[4]) ? 0 : 1;
  }
  return Usage();
}
