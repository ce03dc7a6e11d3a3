// A layer with one value of every kind in one group ("Values"), so that engine state records
// carry each kind's bytes: the ground of the state tests and of the state fuzz target.
#pragma once

#include "QelParameter.h"
#include "QelRenderBase.h"

class EveryValueLayer : public CQelRenderBase {
 public:
  EveryValueLayer() = default;
  explicit EveryValueLayer(const char* name) { SetInstanceID(name); }
  void SetProperty(CQelMixerBase* mixer) override {
    CQelRenderBase::SetProperty(mixer);
    CQelParameter* group = RegisterParameter("Values");
    const char* names[] = {"Comm", "Float", "Enum", "Color", "Text", "Vector"};
    for (BYTE kind = 0; kind < 6; ++kind) group->NewVariable(names[kind], kind, 0);
  }
  HRESULT Render(int, IDirect3DDevice8*, CQelMixerBase*, float, float) override { return 0; }
  CQelValueBase* Value(int index) { return QueryParameter("Values")->GetVariable(index); }
};
