// Writes Kdenlive's description of the frei0r filter from the plug-in's own parameter
// table, so the effect appears with its names, ranges, defaults and option lists:
//   kiv_kdenlive_effect PLUGIN.so OUT.xml
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

extern "C" {
#include <frei0r.h>
}

#include "bridges/frei0r/parameter_map.h"
#include "tools/presets/decimal_text.h"
#include "tools/presets/parameter_notes.h"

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

// The number of whole steps from a range's minimum to its maximum, when both ends and the
// default are whole numbers a short list can hold.
std::optional<int> WholeSteps(const kiv::host::ParameterInfo& info) {
  const double span = static_cast<double>(info.maximum) - info.minimum;
  const auto whole = [](double value) { return value == std::floor(value); };
  if (!whole(info.minimum) || !whole(info.maximum) || !whole(info.defaultValue) || span < 1.0 ||
      span > 20.0) {
    return std::nullopt;
  }
  return static_cast<int>(span);
}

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
  // LC_NUMERIC: the numbers below have a decimal point whatever the user's locale.
  out << "<?xml version=\"1.0\"?>\n"
         "<!DOCTYPE kpartgui>\n"
         "<effect LC_NUMERIC=\"C\" tag=\"frei0r.kiv_sorvaneth\" id=\"frei0r.kiv_sorvaneth\">\n"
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
    } else if (info.minimum == 0.0f) {
      // MLT holds frei0r's 0 .. 1, and so does the default; Kdenlive shows value * factor,
      // between min and max as shown.
      const double span = info.maximum;
      out << "  <parameter type=\"animated\" name=\"" << name << "\" default=\""
          << Number(span > 0.0 ? info.defaultValue / span : 0.0) << "\" min=\"0\" max=\""
          << Number(span) << "\" factor=\"" << Number(span) << "\" decimals=\"2\">\n";
    } else if (const auto steps = WholeSteps(info)) {
      // Kdenlive has no offset for an animated slider, so a range that does not start at 0
      // cannot be shown in its own numbers; whole steps are offered as a list instead.
      std::string values, labels, chosen;
      const double span = static_cast<double>(info.maximum) - info.minimum;
      for (int i = 0; i <= *steps; ++i) {
        // Six significant digits: Kdenlive reads the default as a number and writes it back
        // so, and the list must hold that very text for the default to be picked.
        char value[32];
        std::snprintf(value, sizeof value, "%g", i / span);
        values += (i > 0 ? ";" : "") + std::string(value);
        labels += (i > 0 ? "," : "") + Number(info.minimum + i);
        if (info.minimum + i == info.defaultValue) chosen = value;
      }
      out << "  <parameter type=\"list\" name=\"" << name << "\" default=\"" << chosen
          << "\" paramlist=\"" << values << "\">\n"
          << "    <paramlistdisplay>" << labels << "</paramlistdisplay>\n";
    } else {
      std::fprintf(stderr,
                   "kiv_kdenlive_effect: %s runs from %g to %g, which Kdenlive cannot show\n",
                   parameter.name.c_str(), info.minimum, info.maximum);
      return 1;
    }
    out << "    <name>" << name << "</name>\n"
        << "    <comment>" << Escaped(kiv::presets::ParameterNote(info.name)) << "</comment>\n"
        << "  </parameter>\n";
  }
  out << "</effect>\n";
  return out.good() ? 0 : 1;
}
