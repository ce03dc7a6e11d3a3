// The texture light layer of the built program folder: loaded from the flow file through the
// plug-in manager, its own shader made from the library's resource, and its shot drawn by the
// engine into the mixer's target.
#include <algorithm>
#include <cstdlib>

#include "DX8Shader.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "TextureLightEffect.h"
#include "Vym_TextureLight_Render.h"
#include "layer_device.h"
#include "picture_layer.h"

namespace {

using layertest::LitPixels;

class TextureLightProgram : public layertest::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<CVym_TextureLight_Render*>(ShowOnly("TextureLight", 0));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->m_pType, nullptr) << "given its values by the flow file's mixer";
    ASSERT_EQ(picturetest::RegisterPicture(engine->GetTextureManager(), 4, 128, 128, 0xFFFFFFFF), 0);
    layer->m_pPicture->SetData(0, 4);
  }

  // Frames of elapsed seconds; the last picture.
  std::vector<DWORD> Pictures(int count, float elapsed = 0.25f) {
    for (int i = 0; i < count; ++i) {
      time += elapsed;
      Frame(0, time, elapsed);
    }
    return capture.pixels;
  }

  float time = 1.0f;
  CVym_TextureLight_Render* layer = nullptr;
};

TEST_F(TextureLightProgram, ItsOwnShaderTintsByDepth) {
  // made from the library's resource on restore; the strip itself does not use it, so it is
  // drawn here by hand: a quad at depth 0.4 in clip space, colour c25 x 0.4 x c60.x
  DWORD handle = 0;
  ASSERT_EQ(engine->QueryShaderHandle("3673E901-EEC0-425d-91C5-F5EE971A2227", &handle), S_OK);
  const float quad[4][8] = {{-1, -1, 0.4f, 0, 0, 1, 0, 0}, {-1, 1, 0.4f, 0, 0, 1, 0, 0},
                            {1, -1, 0.4f, 0, 0, 1, 0, 0}, {1, 1, 0.4f, 0, 0, 1, 0, 0}};
  const float colour[4] = {1.0f, 0.5f, 0.25f, 1.0f}, scale[4] = {2.0f, 0.0f, 0.0f, 0.0f};
  ASSERT_EQ(device->SetRenderTarget(backBuffer, depth), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetTexture(0, nullptr);  // reads white
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetPixelShader(0);
  device->SetVertexShader(handle);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device);
  device->SetVertexShaderConstant(SHADER_CV_COLOR, colour, 1);
  device->SetVertexShaderConstant(60, scale, 1);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(quad[0])), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_TRUE(enginetest::Near(capture.At(enginetest::kSize / 2, enginetest::kSize / 2), 0xCC6633, 4))
      << std::hex << capture.At(enginetest::kSize / 2, enginetest::kSize / 2);
}

TEST_F(TextureLightProgram, TheShotLightsUpAndGoesDarkAfterItsBar) {
  layer->m_pType->SetValue(0, 1);
  // 120 BPM, speed 0.5: eight seconds; the middle of the shot is bright
  const int lit = LitPixels(Pictures(16));
  EXPECT_GT(lit, 500);
  layer->Show(0, false);
  EXPECT_EQ(LitPixels(Pictures(1)), 0);
  layer->Show(0, true);  // a new shot, dark at its start
  EXPECT_LT(LitPixels(Pictures(1)), lit / 4);
  EXPECT_GT(LitPixels(Pictures(15)), 500);
  Pictures(17);
  EXPECT_EQ(LitPixels(Pictures(2)), 0) << "no loop: dark after the shot";
  layer->m_pLoop->SetValue(0, 1);
  EXPECT_GT(LitPixels(Pictures(16)), 500) << "the loop starts a new shot at once";
}

TEST_F(TextureLightProgram, EveryMotionShowsTheStripDuringTheShot) {
  layer->m_pBrightness->SetValue(0, 1.0f);
  for (BYTE type = 0; type < 7; ++type) {
    layer->m_pType->SetValue(0, type);
    layer->OnShow(0);
    int most = 0;
    for (int frame = 0; frame < 32; ++frame) most = std::max(most, LitPixels(Pictures(1)));
    EXPECT_GT(most, 200) << int(type);
  }
}

}  // namespace
