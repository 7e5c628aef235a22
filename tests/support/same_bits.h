#pragma once
// Bit-for-bit comparison of two read-back textures, for tests that prove a cheaper way
// of drawing stores exactly what the former way stored.
#include <cstring>

#include "support/field_reference.h"

namespace kiv::test {

inline bool SameBits(const fieldref::Image& a, const fieldref::Image& b) {
  return a.width == b.width && a.height == b.height &&
         std::memcmp(a.texels.data(), b.texels.data(), a.texels.size() * sizeof a.texels[0]) == 0;
}

// How many texels differ in any bit; -1 when the sizes differ.
inline int TexelsThatDiffer(const fieldref::Image& a, const fieldref::Image& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int count = 0;
  for (std::size_t i = 0; i < a.texels.size(); ++i) {
    if (std::memcmp(&a.texels[i], &b.texels[i], sizeof a.texels[i]) != 0) ++count;
  }
  return count;
}

}  // namespace kiv::test
