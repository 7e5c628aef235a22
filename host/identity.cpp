/*
 * Fills the identity and extended records once, zeroing every field first, and hands out
 * references to that single copy.
 */
#include "host/identity.h"

#include <cstring>

namespace ffgl {
namespace {

IdentityRecords MakeIdentity() {
  IdentityRecords records{};
  records.info.apiMajorVersion = 2;
  records.info.apiMinorVersion = 1;
  std::memcpy(records.info.uniqueId, "KV19", sizeof records.info.uniqueId);  // no terminator
  // strncpy pads the rest of the field with zeros.
  std::strncpy(records.info.name, "Kiv Sorvaneth", sizeof records.info.name);
  records.info.type = 0;  // effect
  records.extended.majorVersion = 1;
  records.extended.minorVersion = 0;
  records.extended.description = "";
  records.extended.about = "";
  records.extended.extraDataSize = 0;
  records.extended.extraData = nullptr;
  return records;
}

// Built once, when the library's statics are initialised.
const IdentityRecords g_identity = MakeIdentity();

}  // namespace

const IdentityRecords& Identity() { return g_identity; }

}  // namespace ffgl
