// The blur mixer. For now it composes its children as every mixer does; its post effects and
// layouts join later.
#pragma once

#include "QelMixerBase.h"

class CSoftBlur_Mixer : public CQelMixerBase {
 public:
  CSoftBlur_Mixer();
  ~CSoftBlur_Mixer() override;
};
