// A layer made by its own library, as the plug-in manager makes it, with its values registered
// and no engine: the ground of the layer tests that drive a layer's values and clocks.
#pragma once

#include <gtest/gtest.h>

#include "QelParameter.h"
#include "Qel_PlugInCommValue.h"
#include "plugin_library.h"

namespace layertest {

template <typename Layer>
class LibraryLayer : public testing::Test {
 protected:
  explicit LibraryLayer(const char* library) : lib(library) {}

  void SetUp() override {
    ASSERT_TRUE(lib.module) << win::LastModuleError();
    ASSERT_TRUE(lib.newRender && lib.freeRender);
    layer = static_cast<Layer*>(lib.newRender());
    ASSERT_NE(layer, nullptr);
    layer->SetProperty(nullptr);
  }
  void TearDown() override {
    if (layer) lib.freeRender(layer);
  }

  // Frames of pos without a device.
  void Frames(int pos, int count, float elapsed) {
    for (int i = 0; i < count; ++i) ASSERT_EQ(layer->Render(pos, nullptr, nullptr, 0.0f, elapsed), 0);
  }

  // The texture medium: the one nameless communication value of sub-kind 5 in "COMMONTEXTURE",
  // set on neither pos.
  void ExpectTextureMedium(const CQel_PlugInCommValue* value) {
    CQelParameter* media = layer->QueryParameter("COMMONTEXTURE");
    ASSERT_NE(media, nullptr);
    ASSERT_EQ(media->GetValueNum(), 1);
    EXPECT_EQ(media->GetVariable(0), value);
    EXPECT_STREQ(value->GetPropertyName(), "");
    EXPECT_EQ(value->GetVariableType(), 0);
    EXPECT_EQ(value->GetVariableSubType(), 5);
    for (int pos = 0; pos < 2; ++pos) EXPECT_EQ(value->GetData(pos), -1);
  }

  plugintest::PlugInLibrary lib;
  Layer* layer = nullptr;
};

}  // namespace layertest
