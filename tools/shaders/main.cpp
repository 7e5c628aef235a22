// kiv-shaders OUTDIR: writes every program text the plug-in compiles for a default instance of
// the effect, exactly as handed to GL, one file per program (vertex texts once each). No GL needed.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include "effects/zezo_sorvaneth.h"
#include "tools/shaders/program_texts.h"

namespace {

namespace fs = std::filesystem;

// Binary mode writes the text byte for byte, with no newline translation.
bool WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::fprintf(stderr, "kiv-shaders: cannot write %s\n", path.string().c_str());
    return false;
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  // Checked again after close, since buffered data may only fail to write when it is flushed.
  if (!out) {
    std::fprintf(stderr, "kiv-shaders: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool askedForHelp =
      argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0);
  if (askedForHelp) {
    std::printf("usage: kiv-shaders OUTDIR\n"
                "Writes every shader text of a default Kiv Sorvaneth instance into OUTDIR.\n");
    return 0;
  }
  // An empty argument or one starting with a dash is refused, so a mistyped option is never taken
  // as a directory.
  if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: kiv-shaders OUTDIR\n"
                 "Writes every shader text of a default Kiv Sorvaneth instance into OUTDIR.\n");
    return 2;
  }
  const fs::path dir = argv[1];
  std::error_code error;
  // An existing directory is not an error; is_directory catches a path that exists as a plain
  // file.
  fs::create_directories(dir, error);
  if (error || !fs::is_directory(dir)) {
    std::fprintf(stderr, "kiv-shaders: %s is not a usable directory%s%s\n", dir.string().c_str(),
                 error ? ": " : "", error ? error.message().c_str() : "");
    return 1;
  }

  const ZEZO_Sorvaneth effect;
  std::set<std::string> vertexWritten;
  int files = 0;
  for (const kiv::tools::ProgramTexts& program : kiv::tools::ListProgramTexts(effect)) {
    if (!WriteText(dir / (program.name + ".frag"), program.fragment)) return 1;
    ++files;
    // insert reports true only the first time a vertex name appears, so a shared vertex text is
    // written once and counted once.
    if (vertexWritten.insert(program.vertexName).second) {
      if (!WriteText(dir / (program.vertexName + ".vert"), program.vertex)) return 1;
      ++files;
    }
  }
  std::printf("kiv-shaders: %d files in %s\n", files, dir.string().c_str());
  return 0;
}
