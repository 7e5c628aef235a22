#pragma once
// The torn-strip effect: up to ten torn paper strips that slide and flicker. All of it is
// chosen in the constructor; the framework's pipeline runs the pre and main programs.
#include "framework/fx_base.h"

class ZEZO_Sorvaneth : public FXBase {
 public:
  ZEZO_Sorvaneth();
  ~ZEZO_Sorvaneth() override;
};
