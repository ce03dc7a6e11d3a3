// The dust layer made by its library: its values and device step, and its texture noise and
// band drawn through the engine from the program folder's flow file under the blur mixer.
#include <cstdlib>

#include "QelParameter.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_Dust_Render.h"
#include "layer_device.h"
#include "library_layer.h"
#include "plugin_library.h"
#include "win/crt.h"

namespace {

using enginetest::kSize;
using layertest::Brightness;
using layertest::LitPixels;

class DustLayer : public layertest::LibraryLayer<CVym_Dust_Render> {
 protected:
  DustLayer() : LibraryLayer("Vym_Dust_Render") {}
};

TEST_F(DustLayer, ValuesOfTheBlendGroupAndTheTextureSlot) {
  CQelParameter* blend = layer->QueryParameter("Blend");
  ASSERT_NE(blend, nullptr);
  ASSERT_EQ(blend->GetValueNum(), 3);
  const struct {
    const char* name;
    BYTE kind;
  } rows[] = {{"ﾀｲﾌﾟ", 2}, {"明るさ", 1}, {"合成", 2}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(blend->GetVariable(i)->GetPropertyName(), rows[i].name);
    EXPECT_EQ(blend->GetVariable(i)->GetVariableType(), rows[i].kind) << rows[i].name;
  }
  ASSERT_EQ(layer->m_pType->GetCandidacyCount(), 2);
  EXPECT_STREQ(layer->m_pType->GetCandidacy(0), "ﾃｸｽﾁｬﾉｲｽﾞ");
  EXPECT_STREQ(layer->m_pType->GetCandidacy(1), "ﾊﾞﾝﾄﾞﾉｲｽﾞ");
  const char* operations[] = {"加算", "減算", "逆減算", "最小値", "最大値"};
  ASSERT_EQ(layer->m_pBlend->GetCandidacyCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(layer->m_pBlend->GetCandidacy(i), operations[i]);
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer->m_pType->GetSelectedIndex(pos), 0);
    EXPECT_EQ(layer->m_pBlend->GetSelectedIndex(pos), 0);
    EXPECT_EQ(layer->m_pBrightness->GetValue(pos), 1.0f);
    EXPECT_EQ(layer->m_fNoiseTimer[pos], 9999.0f);
    EXPECT_EQ(layer->m_fBeatTimer[pos], 0.0f);
  }
  CQelParameter* texture = layer->QueryParameter("COMMONTEXTURE");
  ASSERT_NE(texture, nullptr);
  EXPECT_STREQ(texture->GetVariable(0)->GetPropertyName(), "TEXTURE");
  EXPECT_EQ(texture->GetVariable(0)->GetVariableType(), 0);
  EXPECT_EQ(texture->GetVariable(0)->GetVariableSubType(), 5);
}

TEST_F(DustLayer, TheFirstFrameTakesTheTypeShownThenOnlyChangesOfIt) {
  ASSERT_EQ(layer->Render(1, nullptr, nullptr, 0.0f, 0.01f), 0);
  EXPECT_EQ(layer->m_byType[1], 0) << "the value says texture noise";
  EXPECT_EQ(layer->m_byType[0], 1) << "pos 0 has not drawn yet";
  layer->m_pType->SetValue(1, 1);
  ASSERT_EQ(layer->Render(1, nullptr, nullptr, 0.0f, 0.01f), 0);
  EXPECT_EQ(layer->m_byType[1], 1);
  EXPECT_FALSE(layer->m_pType->IsChange(1));
  layer->m_byType[1] = 0;  // without a change the stored type stays
  ASSERT_EQ(layer->Render(1, nullptr, nullptr, 0.0f, 0.01f), 0);
  EXPECT_EQ(layer->m_byType[1], 0);
}

TEST_F(DustLayer, WithoutBlendOperationsTheChoiceIsWithdrawnAndAMissingShaderFails) {
  layertest::StateDevice device;
  device.miscCaps = 0;
  EXPECT_LT(layer->RestoreDeviceObjects(&device), 0) << "outside an engine there is no shader";
  EXPECT_FALSE(layer->m_pBlend->IsAvailable());

  layertest::StateDevice capable;
  auto* other = static_cast<CVym_Dust_Render*>(lib.newRender());
  other->SetProperty(nullptr);
  other->RestoreDeviceObjects(&capable);
  EXPECT_TRUE(other->m_pBlend->IsAvailable());
  lib.freeRender(other);
}

// A 16 x 16 texture of the given colour per column.
IDirect3DTexture8* MakeTexture(IDirect3DDevice8* device, DWORD (*texel)(int x)) {
  IDirect3DTexture8* texture = nullptr;
  if (device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture) != D3D_OK) return nullptr;
  D3DLOCKED_RECT locked{};
  if (texture->LockRect(0, &locked, nullptr, 0) != D3D_OK) return texture;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = texel(x);
  texture->UnlockRect(0);
  return texture;
}

class DustProgram : public layertest::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<CVym_Dust_Render*>(ShowOnly("Dust", 0));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->m_pType, nullptr) << "given its values by the flow file's mixer";
    // a red ramp from left to right, and plain white
    IDirect3DTexture8* ramp = MakeTexture(device, [](int x) { return 0xFF000000u | static_cast<DWORD>(x * 16 + 8) << 16; });
    IDirect3DTexture8* white = MakeTexture(device, [](int) { return 0xFFFFFFFFu; });
    ASSERT_NE(ramp, nullptr);
    ASSERT_NE(white, nullptr);
    ASSERT_EQ(engine->GetTextureManager()->RegisterTexture(3, D3DPOOL_MANAGED, ramp), 0);
    ASSERT_EQ(engine->GetTextureManager()->RegisterTexture(4, D3DPOOL_MANAGED, white), 0);
    layer->m_pTexture->SetData(0, 3);
  }

  std::vector<DWORD> Picture(float elapsed) {
    time += elapsed;
    Frame(0, time, elapsed);
    return capture.pixels;
  }
  // A picture of pos 0 showing the given cut of the ramp, no new cut drawn.
  std::vector<DWORD> Cut(float left, float top, float right, float bottom) {
    layer->m_fNoiseTimer[0] = 0.0f;
    const float cut[4] = {left, top, right, bottom};
    for (int k = 0; k < 4; ++k) layer->m_fCut[0][k] = cut[k];
    return Picture(0.01f);
  }
  // The white texture layer below the dust at half brightness: a grey ground for the band.
  void GreyGround() {
    CQelRenderBase* ground = engine->QueryRender("Texture");
    ASSERT_NE(ground, nullptr);
    ground->Show(0, true);
    static_cast<CQel_PlugInCommValue*>(ground->QueryParameter("COMMONTEXTURE")->GetVariable(0))->SetData(0, 4);
  }
  static int Red(DWORD p) { return static_cast<int>((p >> 16) & 0xFF); }

  float time = 1.0f;
  CVym_Dust_Render* layer = nullptr;
};

TEST_F(DustProgram, TextureNoiseFillsTheViewAndIsCutAnewEightTimesABeat) {
  const std::vector<DWORD> first = Picture(0.05f);  // the first frame cuts at once
  EXPECT_EQ(layer->m_fNoiseTimer[0], 0.0f);
  const std::vector<float> cut(layer->m_fCut[0], layer->m_fCut[0] + 4);
  EXPECT_GT(LitPixels(first) + LitPixels(Cut(0.0f, 0.0f, 1.0f, 1.0f)), 0);

  // at 120 BPM an eighth of a beat is 62.5 ms
  for (int k = 0; k < 4; ++k) layer->m_fCut[0][k] = cut[k];
  layer->m_fNoiseTimer[0] = 0.0f;
  Picture(0.05f);
  EXPECT_EQ(std::vector<float>(layer->m_fCut[0], layer->m_fCut[0] + 4), cut);
  EXPECT_FLOAT_EQ(layer->m_fNoiseTimer[0], 0.05f);
  Picture(0.0125f);  // 62.5 ms: not beyond
  EXPECT_EQ(std::vector<float>(layer->m_fCut[0], layer->m_fCut[0] + 4), cut);
  Picture(0.001f);
  EXPECT_NE(std::vector<float>(layer->m_fCut[0], layer->m_fCut[0] + 4), cut);
  EXPECT_EQ(layer->m_fNoiseTimer[0], 0.0f);

  // the four draws of the C runtime's generator, in order
  win::srand(11);
  float expected[4];
  for (float& value : expected) value = static_cast<float>(win::rand()) / 32767.0f;
  win::srand(11);
  layer->m_fNoiseTimer[0] = 1.0f;
  Picture(0.01f);
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(layer->m_fCut[0][k], expected[k]) << k;
}

TEST_F(DustProgram, APieceCutRightToLeftIsShownMirroredAndBrightnessScalesIt) {
  const std::vector<DWORD> plain = Cut(0.0f, 0.0f, 1.0f, 1.0f);
  const int leftEdge = Red(plain[kSize * kSize / 2 + 4]), rightEdge = Red(plain[kSize * kSize / 2 + kSize - 5]);
  EXPECT_LT(leftEdge + 100, rightEdge);
  EXPECT_GT(LitPixels(plain), static_cast<int>(kSize * kSize / 2)) << "the quad covers the view";

  const std::vector<DWORD> mirrored = Cut(1.0f, 0.0f, 0.0f, 1.0f);
  const int mirroredLeft = Red(mirrored[kSize * kSize / 2 + 4]);
  const int mirroredRight = Red(mirrored[kSize * kSize / 2 + kSize - 5]);
  EXPECT_GT(mirroredLeft, mirroredRight + 100);
  EXPECT_NEAR(mirroredLeft, rightEdge, 24);
  EXPECT_NEAR(mirroredRight, leftEdge, 24);

  layer->m_pBrightness->SetValue(0, 0.5f);
  const std::vector<DWORD> half = Cut(0.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_NEAR(Red(half[kSize * kSize / 2 + kSize - 5]), rightEdge / 2, 10);

  // an empty slot: nothing, but the clocks run on
  layer->m_pTexture->SetData(0, 9);
  layer->m_fBeatTimer[0] = 0.0f;
  EXPECT_EQ(LitPixels(Picture(0.1f)), 0);
  EXPECT_FLOAT_EQ(layer->m_fBeatTimer[0], 0.1f);
}

TEST_F(DustProgram, BandSweepsDownOnceABeatDarkeningWhatIsUnder) {
  GreyGround();
  layer->m_pType->SetValue(0, 1);
  layer->m_pBrightness->SetValue(0, 0.5f);
  const UINT middle = kSize / 2, top = 3, bottom = kSize - 4;

  // half a beat at 120 BPM sweeps 0.6 -> -0.6: at a quarter beat the band crosses the middle
  layer->m_fBeatTimer[0] = 0.2f;
  Picture(0.05f);
  const int grey = Red(capture.At(middle, top));
  EXPECT_NEAR(grey, 128, 16);
  EXPECT_NEAR(Red(capture.At(middle, bottom)), grey, 6);
  EXPECT_NEAR(Red(capture.At(middle, middle)), grey / 2, 8) << "1 - b of what is under";

  // at the start of the beat it stands at the top, out of the middle
  layer->m_fBeatTimer[0] = 0.45f;
  Picture(0.1f);  // beyond the beat: back to 0
  EXPECT_EQ(layer->m_fBeatTimer[0], 0.0f);
  EXPECT_NEAR(Red(capture.At(middle, middle)), grey, 6);
  EXPECT_LT(Red(capture.At(middle, 0)), grey - 20) << "the band's lower edge shows at the top";

  // the blend operation decides what the black band does
  const struct {
    BYTE blend;
    int middle;
  } cases[] = {{0, grey / 2}, {1, 0}, {2, grey / 2}, {3, 0}, {4, grey}};
  for (const auto& c : cases) {
    layer->m_pBlend->SetValue(0, c.blend);
    layer->m_fBeatTimer[0] = 0.2f;
    Picture(0.05f);
    EXPECT_NEAR(Red(capture.At(middle, middle)), c.middle, 8) << "blend " << int(c.blend);
    EXPECT_NEAR(Red(capture.At(middle, top)), grey, 6) << "blend " << int(c.blend);
  }

  // the band too needs a texture in the slot
  layer->m_pTexture->SetData(0, 9);
  layer->m_pBlend->SetValue(0, 0);
  layer->m_fBeatTimer[0] = 0.2f;
  Picture(0.05f);
  EXPECT_NEAR(Red(capture.At(middle, middle)), grey, 6);
}

}  // namespace
