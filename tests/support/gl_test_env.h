#pragma once
// One headless GL context and one loaded plug-in per test process.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tools/ffglhost/gl_context.h"
#include "tools/ffglhost/plugin_instance.h"
#include "tools/ffglhost/plugin_library.h"

namespace kiv::test {

// The shared headless context, made current. Aborts the test on failure.
inline host::GlContext& Context() {
  static std::unique_ptr<host::GlContext> context = [] {
    std::string error;
    auto created = host::GlContext::CreateHeadless(&error);
    if (!created) ADD_FAILURE() << error;
    return created;
  }();
  if (!context) throw std::runtime_error("no GL context");
  context->MakeCurrent();
  return *context;
}

inline std::unique_ptr<host::PluginLibrary> LoadLibrary(const std::string& path) {
  std::string error;
  auto library = host::PluginLibrary::Load(path, &error);
  if (!library) ADD_FAILURE() << error;
  return library;
}

// The real plug-in, loaded once.
inline host::PluginLibrary& Plugin() {
  static std::unique_ptr<host::PluginLibrary> library = LoadLibrary(KIV_PLUGIN_PATH);
  if (!library) throw std::runtime_error("plug-in did not load");
  return *library;
}

inline std::string TestPluginPath(const std::string& stem) {
  return std::string(KIV_TEST_PLUGIN_DIR) + "/kiv_test_" + stem + ".so";
}

}  // namespace kiv::test
