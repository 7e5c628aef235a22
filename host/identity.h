#pragma once
// The plug-in's identity records, filled by a static initialiser: codes 0 and 13 hand them
// to the host, and the frame log names the plug-in from them.
#include "host/ffgl_records.h"

namespace ffgl {

// The extended record is stored right after the identity record.
struct IdentityRecords {
  PluginInfo info;
  PluginExtendedInfo extended;
};

const IdentityRecords& Identity();

}  // namespace ffgl
