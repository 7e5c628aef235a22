#pragma once
// The process-wide list of linked programs, keyed by GL context and source text, so
// every instance on one context shares one program per distinct source.
#include <cstddef>
#include <string>

#include "platform/gl.h"

namespace kiv {

struct ProgramCacheEntry {
  const void* context = nullptr;
  std::string key;
  GLuint program = 0;
  int references = 0;
};

namespace program_cache {

// Takes a reference to a live program of the current context built from `key`,
// or returns nullptr; always nullptr for an unknown (null) context.
ProgramCacheEntry* Acquire(const void* context, const std::string& key);
// Appends a freshly linked program with one reference.
ProgramCacheEntry* Insert(const void* context, std::string key, GLuint program);
// Drops one reference; the last one removes the entry and deletes the program.
void Release(ProgramCacheEntry* entry);
// Number of entries (live or stale); for tests and diagnostics.
std::size_t Size();

}  // namespace program_cache
}  // namespace kiv
