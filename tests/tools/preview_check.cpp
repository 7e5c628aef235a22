// A small helper for kiv-preview's end-to-end tests: makes test pictures and
// finds them, composited, in the preview's screenshots.
//
//   preview_check still OUT.png W H          a colour ramp over a soft alpha disc
//   preview_check solid OUT.png W H R G B A  one straight-alpha colour
//   preview_check over SHOT.png X Y REF.png R G B TOL
//       the W x H area of SHOT at (X, Y) (top left) holds REF, premultiplied,
//       over the colour R G B, every channel within TOL/255
//   preview_check over-straight SHOT.png X Y REF.png R G B TOL
//       the same for a REF in straight alpha
//   preview_check differ A.png B.png         the two pictures are not the same
//   preview_check run SHOT.png X Y           prints how many pixels down from (X, Y)
//       have (X, Y)'s colour: the height of a bar of the panel
//   preview_check probe SHOT.png X Y W COLUMN VALUE float|int
//       the uniform probe plug-in's COLUMN (of 16 across the W wide picture at
//       X, Y) holds VALUE's 32 bits, as a float (or an integer); over black the
//       window keeps the low three bytes, so those are compared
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
  std::fprintf(stderr, "preview_check: %s\n", error.c_str());
  return false;
}

bool Save(const char* path, const Image& image) {
  std::string error;
  if (kiv::render::WritePng(path, image, false, &error)) return true;
  std::fprintf(stderr, "preview_check: %s\n", error.c_str());
  return false;
}

// Colour everywhere and an alpha that falls from opaque in the middle to
// transparent at the corners, so both the effect and the compositing show.
Image Still(int width, int height) {
  Image image(width, height);
  const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
  const double radius = std::hypot(cx, cy);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.Row(y) + x * 4;
      const double d = std::hypot(x - cx, y - cy) / radius;
      p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
      p[2] = ((x / 10 + y / 10) % 2) ? 220 : 40;
      p[3] = static_cast<std::uint8_t>(std::lround(std::clamp(1.3 - d * 1.2, 0.0, 1.0) * 255.0));
    }
  }
  return image;
}

// Compares the screenshot's area with `reference` (premultiplied) over a colour.
int Over(const Image& shot, int left, int top, const Image& reference, const int under[3],
         int tolerance) {
  if (left < 0 || top < 0 || left + reference.width > shot.width ||
      top + reference.height > shot.height) {
    std::fprintf(stderr, "preview_check: a %dx%d picture at %d,%d does not fit the %dx%d shot\n",
                 reference.width, reference.height, left, top, shot.width, shot.height);
    return 1;
  }
  int worst = 0, worstX = 0, worstY = 0;
  long off = 0;
  for (int y = 0; y < reference.height; ++y) {
    for (int x = 0; x < reference.width; ++x) {
      const std::uint8_t* r = reference.Row(y) + x * 4;
      const std::uint8_t* s = shot.Row(top + y) + (left + x) * 4;
      int difference = 0;
      for (int c = 0; c < 3; ++c) {
        const double expected = r[c] + under[c] * (255.0 - r[3]) / 255.0;
        difference =
            std::max(difference, static_cast<int>(std::lround(std::fabs(expected - s[c]))));
      }
      if (difference > tolerance) ++off;
      if (difference > worst) worst = difference, worstX = x, worstY = y;
    }
  }
  std::printf("largest difference %d/255 at (%d, %d); %ld pixels beyond %d\n", worst, worstX,
              worstY, off, tolerance);
  return off == 0 ? 0 : 1;
}

int Probe(const Image& shot, int left, int top, int width, int column, std::uint32_t bits) {
  const int x = left + (2 * column + 1) * width / 32;
  if (x < 0 || x >= shot.width || top < 0 || top >= shot.height) {
    std::fprintf(stderr, "preview_check: column %d is outside the shot\n", column);
    return 1;
  }
  const std::uint8_t* p = shot.Row(top) + x * 4;
  const std::uint32_t shown = p[0] | (p[1] << 8) | (p[2] << 16);
  std::printf("column %d holds 0x..%06x, expected 0x%08x\n", column, shown, bits);
  return shown == (bits & 0xFFFFFFu) ? 0 : 1;
}

int Run(const Image& shot, int x, int top) {
  if (x < 0 || x >= shot.width || top < 0 || top >= shot.height) {
    std::fprintf(stderr, "preview_check: %d,%d is outside the shot\n", x, top);
    return 1;
  }
  const std::uint8_t* first = shot.Row(top) + x * 4;
  int y = top + 1;
  while (y < shot.height && std::memcmp(shot.Row(y) + x * 4, first, 3) == 0) ++y;
  std::printf("%d\n", y - top);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: preview_check still|solid|over|over-straight|differ|probe|run ...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  if (command == "still" && argc == 5) {
    return Save(argv[2], Still(std::atoi(argv[3]), std::atoi(argv[4]))) ? 0 : 1;
  }
  if (command == "solid" && argc == 9) {
    Image image(std::atoi(argv[3]), std::atoi(argv[4]));
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
      for (int c = 0; c < 4; ++c)
        image.pixels[i + c] = static_cast<std::uint8_t>(std::atoi(argv[5 + c]));
    }
    return Save(argv[2], image) ? 0 : 1;
  }
  if ((command == "over" || command == "over-straight") && argc == 10) {
    Image shot, reference;
    if (!Load(argv[2], &shot) || !Load(argv[5], &reference)) return 1;
    if (command == "over-straight") kiv::render::Premultiply(reference);
    const int under[3] = {std::atoi(argv[6]), std::atoi(argv[7]), std::atoi(argv[8])};
    return Over(shot, std::atoi(argv[3]), std::atoi(argv[4]), reference, under, std::atoi(argv[9]));
  }
  if (command == "probe" && argc == 9) {
    Image shot;
    if (!Load(argv[2], &shot)) return 1;
    std::uint32_t bits = 0;
    if (std::string(argv[8]) == "int") {
      bits = static_cast<std::uint32_t>(std::atol(argv[7]));
    } else {
      const float value = std::strtof(argv[7], nullptr);
      std::memcpy(&bits, &value, sizeof bits);
    }
    return Probe(shot, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                 std::atoi(argv[6]), bits);
  }
  if (command == "run" && argc == 5) {
    Image shot;
    if (!Load(argv[2], &shot)) return 1;
    return Run(shot, std::atoi(argv[3]), std::atoi(argv[4]));
  }
  if (command == "differ" && argc == 4) {
    Image a, b;
    if (!Load(argv[2], &a) || !Load(argv[3], &b)) return 1;
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels ? 1 : 0;
  }
  return Usage();
}
