// Writes Kdenlive's description of the frei0r filter from the plug-in's own parameter
// table, so the effect appears with its names, ranges, defaults and option lists:
//   kiv_kdenlive_effect PLUGIN.so OUT.xml
#include <cstdio>
#include <fstream>
#include <string>

extern "C" {
#include <frei0r.h>
}

#include "bridges/frei0r/parameter_map.h"
#include "tools/presets/decimal_text.h"

namespace {

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Number(double value) { return kiv::presets::FormatFloat(static_cast<float>(value)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kiv_kdenlive_effect PLUGIN.so OUT.xml\n");
    return 2;
  }
  std::string error;
  const auto library = kiv::host::PluginLibrary::Load(argv[1], &error);
  if (!library) {
    std::fprintf(stderr, "kiv_kdenlive_effect: %s\n", error.c_str());
    return 1;
  }
  std::ofstream out(argv[2]);
  out << "<!DOCTYPE kpartgui>\n"
         "<effect tag=\"frei0r.kiv_sorvaneth\" id=\"frei0r.kiv_sorvaneth\">\n"
         "  <name>Kiv Sorvaneth</name>\n"
         "  <description>Torn-paper strips that slide and flicker over a keyed subject, with "
         "motion reveal, inertia, relief lighting and debris</description>\n"
         "  <author>Kiv Sorvaneth maintainers</author>\n";
  for (const auto& parameter : kiv::frei0r::BridgeParameters(library->Parameters())) {
    const auto& info = parameter.info;
    const std::string name = Escaped(parameter.name);
    if (parameter.type == F0R_PARAM_STRING) {
      // Indices as the values: a label may hold spaces, which the list cannot.
      std::string values, labels;
      for (std::size_t i = 0; i < info.labels.size(); ++i) {
        values += (i > 0 ? ";" : "") + std::to_string(i);
        labels += (i > 0 ? "," : "") + Escaped(info.labels[i]);
      }
      out << "  <parameter type=\"list\" name=\"" << name << "\" default=\""
          << static_cast<int>(info.defaultValue) << "\" paramlist=\"" << values << "\">\n"
          << "    <paramlistdisplay>" << labels << "</paramlistdisplay>\n";
    } else {
      // MLT holds frei0r's 0 .. 1; Kdenlive shows value * factor + offset.
      const double span = static_cast<double>(info.maximum) - info.minimum;
      out << "  <parameter type=\"animated\" name=\"" << name << "\" default=\""
          << Number(info.defaultValue) << "\" min=\"" << Number(info.minimum) << "\" max=\""
          << Number(info.maximum) << "\" factor=\"" << Number(span) << "\" offset=\""
          << Number(info.minimum) << "\" decimals=\"2\">\n";
    }
    out << "    <name>" << name << "</name>\n"
        << "    <comment>" << Escaped(parameter.explanation) << "</comment>\n"
        << "  </parameter>\n";
  }
  out << "</effect>\n";
  return out.good() ? 0 : 1;
}
