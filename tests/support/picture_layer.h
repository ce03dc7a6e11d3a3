// Checks and a fixture piece that the layers drawing a picture of the media set share: their
// value groups, the picture value, and a picture of one colour in a slot.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelTextureManager.h"
#include "Qel_PlugInCommValue.h"
#include "layer_device.h"

namespace picturetest {

// The group holds exactly these values, in this order, under these names.
inline void ExpectGroup(CQelRenderBase& layer, const char* name,
                        const std::vector<std::pair<const CQelValueBase*, const char*>>& values) {
  CQelParameter* group = layer.QueryParameter(name);
  ASSERT_NE(group, nullptr) << name;
  ASSERT_EQ(group->GetValueNum(), static_cast<int>(values.size())) << name;
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(group->GetVariable(static_cast<int>(i)), values[i].first) << name << " " << i;
    EXPECT_STREQ(values[i].first->GetPropertyName(), values[i].second) << name << " " << i;
  }
}

// The one unnamed picture value of "COMMONPICTURE", no slot chosen on either pos.
inline void ExpectPictureValue(CQelRenderBase& layer, CQel_PlugInCommValue* value) {
  ExpectGroup(layer, "COMMONPICTURE", {{value, ""}});
  EXPECT_EQ(value->GetVariableType(), 0);
  EXPECT_EQ(value->GetVariableSubType(), 8);
  EXPECT_EQ(value->GetData(0), -1);
  EXPECT_EQ(value->GetData(1), -1);
}

// A width x height picture of one colour in slot (the manager keeps the pixels).
inline HRESULT RegisterPicture(CQelTextureManager* textures, int slot, unsigned long width, unsigned long height,
                               DWORD colour) {
  auto* pixels = static_cast<DWORD*>(std::malloc(width * height * 4));
  for (unsigned long i = 0; i < width * height; ++i) pixels[i] = colour;
  return textures->RegisterDIB(slot, width, height, pixels);
}

// An engine without a device at 120 BPM beside a recording device for 32-byte vertices, the
// picture texture made on that device, a 256 x 128 picture in slot 4, and the engine's two
// lit and unlit textured shaders registered under their handles.
class PictureEngine : public layertest::EngineWithoutDevice {
 protected:
  static constexpr DWORD kPosNormTextHandle = 31;
  static constexpr DWORD kNoLightHandle = 32;
  static constexpr const char* kPosNormText = "B9DA6C2B-2366-4491-98CA-FC9F820F95CD";
  static constexpr const char* kPosNormTextNoNL = "ACBE82B2-561E-42e1-BD3D-43D269643CFE";

  void StartPictureEngine(DWORD colour) {
    StartEngine(32);
    engine->SetBPM(120);
    textures = engine->GetTextureManager();
    ASSERT_EQ(textures->InitDeviceObjects(&device), 0);
    ASSERT_EQ(RegisterPicture(textures, 4, 256, 128, colour), 0);
    ASSERT_EQ(engine->RegisterVertexShaderHandle(kPosNormText, kPosNormTextHandle), 0);
    ASSERT_EQ(engine->RegisterVertexShaderHandle(kPosNormTextNoNL, kNoLightHandle), 0);
  }

  CQelTextureManager* textures = nullptr;
};

}  // namespace picturetest
