// The values a layer's SetProperty registers, each with the same default on both pos.
#pragma once

#include <initializer_list>
#include <span>

#include "QelParameter.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_VectorValue.h"

// Registers the float in group and gives both pos the same starting value.
inline CQel_FloatValue* NewLayerFloat(CQelParameter* group, const char* name, float value) {
  auto* v = static_cast<CQel_FloatValue*>(group->NewVariable(name, 1, 0));
  v->SetValue(0, value);
  v->SetValue(1, value);
  return v;
}

// The candidates in their order, selected picked.
inline CQel_EnumValue* NewLayerEnum(CQelParameter* group, const char* name, std::span<const char* const> candidates,
                                    BYTE selected = 0) {
  auto* v = static_cast<CQel_EnumValue*>(group->NewVariable(name, 2, 0));
  // Candidates are added in the order given; their index is what the selection stores, so
  // reordering them changes the meaning of stored choices.
  for (const char* text : candidates) v->AddCandidacy(text);
  v->SetValue(0, selected);
  v->SetValue(1, selected);
  return v;
}

inline CQel_EnumValue* NewLayerEnum(CQelParameter* group, const char* name, std::initializer_list<const char*> candidates,
                                    BYTE selected = 0) {
  // The span views the initializer list's array, which lives until the end of this call, so it
  // stays valid while the other overload reads it.
  return NewLayerEnum(group, name, std::span<const char* const>(candidates.begin(), candidates.size()), selected);
}

// A two-way choice the panel shows as a switch.
inline CQel_EnumValue* NewLayerSwitch(CQelParameter* group, const char* name, const char* off, const char* on,
                                      BYTE selected) {
  CQel_EnumValue* v = NewLayerEnum(group, name, {off, on}, selected);
  // off becomes index 0 and on index 1; the switch form is set after both are added.
  v->SetBooleanType(true);
  return v;
}

// The colour starts the same on both pos.
inline CQel_ColorValue* NewLayerColor(CQelParameter* group, const char* name, const D3DXCOLOR& color) {
  auto* v = static_cast<CQel_ColorValue*>(group->NewVariable(name, 3, 0));
  v->SetColor(0, color);
  v->SetColor(1, color);
  return v;
}

// The vector starts the same on both pos.
inline CQel_VectorValue* NewLayerVector(CQelParameter* group, const char* name, const D3DXVECTOR3& value) {
  auto* v = static_cast<CQel_VectorValue*>(group->NewVariable(name, 5, 0));
  v->SetValue(0, value);
  v->SetValue(1, value);
  return v;
}
