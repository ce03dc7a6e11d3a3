// A float value registered with the same default on both pos, as every layer's SetProperty does.
#pragma once

#include "QelParameter.h"
#include "Qel_FloatValue.h"

inline CQel_FloatValue* NewLayerFloat(CQelParameter* group, const char* name, float value) {
  auto* v = static_cast<CQel_FloatValue*>(group->NewVariable(name, 1, 0));
  v->SetValue(0, value);
  v->SetValue(1, value);
  return v;
}
