// The particle layer made by its library: its values, how a frame takes them in, and its
// sprites drawn through the engine under the blur mixer, following the sound and the texture.
#include <cstring>

#include "ParticleSystem.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_Particle_Render.h"
#include "layer_engine.h"
#include "library_layer.h"
#include "plugin_library.h"

namespace plugintest {
namespace {

// The order matches m_pType's candidates as ValuesOfItsThreeGroups checks them.
enum { kMouse, kEmit, kAttractor, kButterfly, kChrysanthemum, kSuperShapes, kSoundWave };
// The number of pixels in one captured picture, used to turn shares of the picture into counts:
// kPixels / 50 is 2%.
constexpr int kPixels = static_cast<int>(enginetest::kSize * enginetest::kSize);

// A particle layer made by its library, with its values registered and no device.
class ParticleLayer : public layertest::LibraryLayer<CVym_Particle_Render> {
 protected:
  ParticleLayer() : LibraryLayer("Vym_Particle_Render") {}
};

// Each row gives the group, the property name, the expected variable type and subtype, and the
// member. The member is searched for by name within its group, and a missing name fails the row.
TEST_F(ParticleLayer, ValuesOfItsThreeGroups) {
  const struct {
    const char* group;
    const char* name;
    BYTE kind, subKind;
    CQelValueBase* member;
  } rows[] = {{"Action", "タイプ", 2, 0, layer->m_pType},
              {"Action", "明るさ", 1, 0, layer->m_pBrightness},
              {"Action", "色", 3, 0, layer->m_pColor},
              {"Parameter", "カラフル度", 1, 0, layer->m_pColorful},
              {"COMMONTEXTURE", "TEXTURE", 0, 5, layer->m_pTextureSlot}};
  for (const auto& r : rows) {
    CQelParameter* group = layer->QueryParameter(r.group);
    ASSERT_NE(group, nullptr) << r.group;
    bool found = false;
    for (int i = 0; i < group->GetValueNum(); ++i)
      if (std::strcmp(group->GetVariable(i)->GetPropertyName(), r.name) == 0) {
        found = true;
        EXPECT_EQ(group->GetVariable(i), r.member) << r.name;
        EXPECT_EQ(r.member->GetVariableType(), r.kind) << r.name;
        EXPECT_EQ(r.member->GetVariableSubType(), r.subKind) << r.name;
      }
    EXPECT_TRUE(found) << r.name;
  }
  EXPECT_EQ(layer->QueryParameter("Action")->GetIndex(layer->m_pColor), 2);
  const char* const types[] = {"マウスで移動", "放出", "Julia Strange Attractor", "Butterfly Curve",
                               "Chrysanthemum Curve", "Super Shapes", "Sound Wave"};
  ASSERT_EQ(layer->m_pType->GetCandidacyCount(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(layer->m_pType->GetCandidacy(i), types[i]);
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer->m_pType->GetSelectedIndex(pos), 0);
    EXPECT_EQ(layer->m_pBrightness->GetValue(pos), 0.5f);
    EXPECT_EQ(layer->m_pColorful->GetValue(pos), 0.0f);
    EXPECT_TRUE(layer->m_pColor->GetColor(pos) == D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_EQ(layer->m_pTextureSlot->GetData(pos), -1);
    // The system keeps its own brightness of 1 while the value's default is 0.5, until a frame
    // copies the value in.
    EXPECT_EQ(layer->m_pSystem[pos]->m_fBrightness, 1.0f) << "until the first frame copies the value in";
  }
}

// The status depends only on pos 0's type: mouse gives 1, sound wave gives 2, and the other types
// give 0. Pos 1 is set to sound wave every time to show it is ignored.
TEST_F(ParticleLayer, ActionStatusFollowsTheOutputsType) {
  const struct {
    BYTE type;
    BYTE status;
  } rows[] = {{kMouse, 1}, {kEmit, 0}, {kSuperShapes, 0}, {kSoundWave, 2}};
  for (const auto& r : rows) {
    layer->m_pType->SetValue(0, r.type);
    layer->m_pType->SetValue(1, kSoundWave);
    EXPECT_EQ(layer->GetActionStatus(), r.status) << static_cast<int>(r.type);
  }
}

// A Render of pos 1 with no device copies pos 1's type, brightness, colourfulness and colour into
// system 1 and clears pos 1's change flag. System 0 and pos 0's pending change stay untouched.
TEST_F(ParticleLayer, FrameOfOnePosMovesOnlyThatPosSystem) {
  layer->m_pType->SetValue(1, kSuperShapes);
  layer->m_pBrightness->SetValue(1, 0.8f);
  layer->m_pColorful->SetValue(1, 0.4f);
  layer->m_pColor->SetColor(1, D3DXCOLOR(0.1f, 0.2f, 0.3f, 0.4f));
  ASSERT_EQ(layer->Render(1, nullptr, nullptr, 0.0f, 0.1f), 0);
  const CParticleSystem& preview = *layer->m_pSystem[1];
  const CParticleSystem& output = *layer->m_pSystem[0];
  EXPECT_EQ(preview.m_iType, kSuperShapes);
  EXPECT_EQ(preview.m_fBrightness, 0.8f);
  EXPECT_EQ(preview.m_fColorful, 0.4f);
  EXPECT_TRUE(preview.m_Color == D3DXCOLOR(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_EQ(preview.m_fSoundLevel, 0.0f) << "no engine: silence";
  // Reading IsChange here shows the frame has already consumed pos 1's change.
  EXPECT_FALSE(layer->m_pType->IsChange(1));
  EXPECT_EQ(output.m_iType, kMouse);
  EXPECT_EQ(output.m_fBrightness, 1.0f);
  EXPECT_TRUE(layer->m_pType->IsChange(0)) << "pos 0's change waits for pos 0's frame";
  // the type change takes effect at the pos's next frame, once
  layer->m_pType->SetValue(1, kEmit);
  EXPECT_EQ(preview.m_iType, kSuperShapes);
  ASSERT_EQ(layer->Render(1, nullptr, nullptr, 0.0f, 0.1f), 0);
  EXPECT_EQ(preview.m_iType, kEmit);
}

// ---- drawn through the engine

using layertest::LitPixels;
using layertest::Mean;

// Loads the particle layer into a live engine under the blur mixer. SetUp stops early when the
// engine is skipped or failed, leaving `layer` null.
class ParticleInEngine : public layertest::LayerEngine {
 protected:
  void SetUp() override {
    LayerEngine::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    LoadLayerUnderBlur("Vym_Particle_Render", "Particle", layer);
  }
  // frames of pos 0 from time on, elapsed apart; the last picture
  std::vector<DWORD> Run(float& time, int frames, float elapsed) {
    std::vector<DWORD> picture;
    for (int i = 0; i < frames; ++i) {
      time += elapsed;
      picture = Picture(time, elapsed);
    }
    return picture;
  }
  CVym_Particle_Render* layer = nullptr;
};

TEST_F(ParticleInEngine, FountainAppearsWhereTheHiddenLayerLeftBlack) {
  float time = 0.0f;
  layer->Show(0, false);
  // While hidden, no pixel rises above 30 after two frames.
  EXPECT_EQ(LitPixels(Run(time, 2, 0.05f), 30), 0);
  layer->Show(0, true);
  layer->m_pType->SetValue(0, kEmit);
  layer->m_pBrightness->SetValue(0, 1.0f);
  // Emit runs for 20 frames of 0.05 s, one second in all. More than 2% of the pixels must then
  // pass 60, and more than 50 particles must be live.
  const std::vector<DWORD> fountain = Run(time, 20, 0.05f);
  EXPECT_GT(LitPixels(fountain, 60), kPixels / 50);
  EXPECT_GT(layer->m_pSystem[0]->FillVertices(std::vector<ParticlePointVertex>(2000).data()), 50);
  DWORD shader = 0;
  EXPECT_EQ(engine->QueryShaderHandle("F60CC934-2982-40e5-9942-4C6C73DD00B8", &shader), S_OK);
  // The layer's shader handle is the one the engine holds for this key.
  EXPECT_EQ(shader, layer->m_dwShader);
  // the points scale with the output's width
  EXPECT_FLOAT_EQ(layer->m_pSystem[0]->m_fPointScale, 64.0f / 320.0f);
  EXPECT_EQ(layer->m_pSystem[0]->m_pArcBall, engine->GetArcBall());
  EXPECT_EQ(layer->m_pSystem[0]->m_pSampleBuffer, engine->GetSoundLevelBuffer());
}

TEST_F(ParticleInEngine, SoundWaveSwellsWithTheSound) {
  float time = 0.0f;
  layer->m_pType->SetValue(0, kSoundWave);
  layer->m_pBrightness->SetValue(0, 1.0f);
  // A wave of amplitude 0 keeps the level at 0, yet the wave's particles still draw a flat line.
  PlaySquareWave(0, 20.0f);
  const std::vector<DWORD> quiet = Run(time, 3, 0.05f);
  EXPECT_EQ(engine->GetSoundCurrentLevel(), 0);
  EXPECT_GT(LitPixels(quiet, 20), 0) << "a flat line";

  PlaySquareWave(30000, 20.0f);
  const std::vector<DWORD> loud = Run(time, 3, 0.05f);
  EXPECT_GT(engine->GetSoundCurrentLevel(), 20000);
  // The system's level is the engine level divided by 35000, so 30000 would give about 0.857.
  EXPECT_NEAR(layer->m_pSystem[0]->m_fSoundLevel, engine->GetSoundCurrentLevel() / 35000.0f, 1e-6f);
  EXPECT_GT(LitPixels(loud, 20), LitPixels(quiet, 20) + kPixels / 50);
}

// A solid red 4×4 texture is registered at slot 3. The slot value 3 makes the layer pick it up for
// pos 0.
TEST_F(ParticleInEngine, TextureOfTheSlotTintsTheSprites) {
  IDirect3DTexture8* red = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &red), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(red->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = 0xFFFF0000u;
  red->UnlockRect(0);
  ASSERT_EQ(engine->GetTextureManager()->RegisterTexture(3, D3DPOOL_MANAGED, red), 0);

  float time = 0.0f;
  layer->m_pType->SetValue(0, kEmit);
  layer->m_pBrightness->SetValue(0, 1.0f);
  layer->m_pTextureSlot->SetData(0, 3);
  const std::vector<DWORD> picture = Run(time, 20, 0.05f);
  EXPECT_EQ(layer->m_pTexture[0], red);
  // The shifts select the red (16), green (8) and blue (0) channels of each pixel. Red must
  // average above 2 and the others stay below 0.5.
  EXPECT_GT(Mean(picture, 16), 2.0);
  EXPECT_LT(Mean(picture, 8), 0.5);
  EXPECT_LT(Mean(picture, 0), 0.5);
}

TEST_F(ParticleInEngine, PreviewHasItsOwnParticlesAndPointScale) {
  // Invalidating releases the system's vertices. The restore that follows recomputes each pos's
  // point scale from its own viewport width.
  ASSERT_EQ(engine->InvalidateDeviceObjects(device), 0);
  EXPECT_EQ(layer->m_pSystem[0]->m_pVertex, nullptr);
  const D3DVIEWPORT8 half{0, 0, 32, 32, 0.0f, 1.0f};
  engine->SetScreenViewport(1, half);
  ASSERT_EQ(engine->RestoreDeviceObjects(device), 0) << folder.Log();
  EXPECT_FLOAT_EQ(layer->m_pSystem[0]->m_fPointScale, 0.2f);
  EXPECT_FLOAT_EQ(layer->m_pSystem[1]->m_fPointScale, 0.1f);

  mixer->Show(1, true);
  layer->Show(1, true);
  layer->m_pType->SetValue(1, kSuperShapes);
  layer->m_pBrightness->SetValue(1, 1.0f);
  Frame(1, 0.5f, 0.05f);
  EXPECT_GT(LitPixels(capture.pixels, 20), 0);
  EXPECT_EQ(layer->m_pSystem[1]->m_iType, kSuperShapes);
  EXPECT_EQ(layer->m_pSystem[0]->m_iType, kMouse);
  std::vector<ParticlePointVertex> vertices(2000);
  // Super shapes fills its 512 particles in pos 1. Pos 0 is still on mouse with no drag, so it has
  // none.
  EXPECT_EQ(layer->m_pSystem[1]->FillVertices(vertices.data()), 512);
  EXPECT_EQ(layer->m_pSystem[0]->FillVertices(vertices.data()), 0);
}

}  // namespace
}  // namespace plugintest
