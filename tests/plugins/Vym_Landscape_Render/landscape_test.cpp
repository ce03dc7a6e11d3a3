// The landscape layer: its values, the texture it takes, the grid it draws with its states,
// the scene constants of the horizon and the dome, and the dome's turn, on a recording device.
#include <cmath>
#include <vector>

#include "DX8Shader.h"
#include "DomeScene.h"
#include "HorizonScene.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_Landscape_Render.h"
#include "layer_device.h"

namespace {

using layertest::FakeTexture;

const char* const kHorizonName = "FDEE5C41-0B16-4747-A46B-D5A9E60A3968";
const char* const kDomeName = "23BD53D9-DC95-4399-BF9E-3011FED4F306";
// SetUp registers these handles under the names above, so a draw's vertex shader tells which scene
// drew it.
constexpr DWORD kHorizonHandle = 41, kDomeHandle = 42;
struct GridVertex {
  // 8 floats = 32 bytes, matching the stream stride checked at the draw.
  float f[8];  // position, normal, u, v
};

// Passes when all four floats are within 1e-5, and prints both vectors on a failure.
testing::AssertionResult Vec(const float* got, float x, float y, float z, float w) {
  const float want[4] = {x, y, z, w};
  for (int i = 0; i < 4; ++i)
    if (std::abs(got[i] - want[i]) > 1e-5f)
      return testing::AssertionFailure() << "(" << got[0] << ", " << got[1] << ", " << got[2] << ", " << got[3]
                                         << ") against (" << x << ", " << y << ", " << z << ", " << w << ")";
  return testing::AssertionSuccess();
}

// A layer of an engine without a device, its shaders registered beforehand, a texture in slot 3
// chosen on both pos.
class LandscapeFrames : public layertest::EngineWithoutDevice {
 protected:
  void SetUp() override {
    StartEngine(32);
    textures = engine->GetTextureManager();
    // The texture manager is given the recording device before any texture is registered with it.
    ASSERT_EQ(textures->InitDeviceObjects(&device), 0);
    image.AddRef();  // the manager's reference
    ASSERT_EQ(textures->RegisterTexture(3, D3DPOOL_MANAGED, &image), 0);
    // Both shaders are registered before RestoreDeviceObjects, which looks them up by name.
    ASSERT_EQ(engine->RegisterVertexShaderHandle(kHorizonName, kHorizonHandle), 0);
    ASSERT_EQ(engine->RegisterVertexShaderHandle(kDomeName, kDomeHandle), 0);
    layer.SetRenderEngine(engine.get());
    layer.SetProperty(nullptr);
    ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
    // Each scene draws into the fixture's buffers, so the recorded draw can be read back.
    for (CLandscapeScene* scene : layer.m_pScene) {
      scene->m_pDynamicVB = vb.get();
      scene->m_pDynamicIB = ib.get();
    }
    layer.m_pTexture->SetData(0, 3);
    layer.m_pTexture->SetData(1, 3);
  }

  void Frame(int pos, float time, float elapsed = 0.05f) {
    // Render takes no render target here; every frame must return 0.
    ASSERT_EQ(layer.Render(pos, &device, nullptr, time, elapsed), 0);
  }

  FakeTexture image{8, 8, D3DFMT_A8R8G8B8};  // outlives the engine, which the base's TearDown ends
  CQelTextureManager* textures = nullptr;
  CVym_Landscape_Render layer;
};

TEST(LandscapeLayer, ValuesOfTheActionAndTextureGroups) {
  CVym_Landscape_Render layer;
  layer.SetProperty(nullptr);
  CQelParameter* action = layer.QueryParameter("Action");
  ASSERT_NE(action, nullptr);
  // The loop below indexes seven variables, so the count is asserted.
  ASSERT_EQ(action->GetValueNum(), 7);
  const struct {
    const char* name;
    CQelValueBase* value;
  } order[] = {{"タイプ", layer.m_pType},          {"明るさ", layer.m_pBrightness}, {"高さ", layer.m_pHeight},
               {"距離", layer.m_pDistance},        {"カメラパン1", layer.m_pPan1},  {"カメラパン2", layer.m_pPan2},
               {"透明", layer.m_pBlend}};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(action->GetVariable(i), order[i].value) << i;
    EXPECT_STREQ(order[i].value->GetPropertyName(), order[i].name);
  }
  ASSERT_EQ(layer.m_pType->GetCandidacyCount(), 2u);
  EXPECT_STREQ(layer.m_pType->GetCandidacy(0), "地平線");
  EXPECT_STREQ(layer.m_pType->GetCandidacy(1), "ドーム");
  EXPECT_FALSE(layer.m_pType->IsBooleanType());
  ASSERT_EQ(layer.m_pBlend->GetCandidacyCount(), 2u);
  EXPECT_STREQ(layer.m_pBlend->GetCandidacy(0), "Normal");
  EXPECT_STREQ(layer.m_pBlend->GetCandidacy(1), "Add");
  // Unlike the type, the blend is a boolean value with its two candidates.
  EXPECT_TRUE(layer.m_pBlend->IsBooleanType());
  const struct {
    CQel_FloatValue* value;
    float value0;
  } floats[] = {{layer.m_pBrightness, 0.5f}, {layer.m_pHeight, 0.5f}, {layer.m_pDistance, 0.5f},
                {layer.m_pPan1, 0.0f},       {layer.m_pPan2, 0.2f}};
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer.m_pType->GetSelectedIndex(pos), 0);
    // Both positions start with blend index 1, "Add".
    EXPECT_EQ(layer.m_pBlend->GetSelectedIndex(pos), 1);
    for (const auto& f : floats) EXPECT_EQ(f.value->GetValue(pos), f.value0) << f.value->GetPropertyName();
  }
  CQelParameter* media = layer.QueryParameter("COMMONTEXTURE");
  ASSERT_NE(media, nullptr);
  ASSERT_EQ(media->GetValueNum(), 1);
  EXPECT_EQ(media->GetVariable(0), layer.m_pTexture);
  EXPECT_STREQ(layer.m_pTexture->GetPropertyName(), "Texture");
  EXPECT_EQ(layer.m_pTexture->GetVariableType(), 0);
  EXPECT_EQ(layer.m_pTexture->GetVariableSubType(), 5);
  // −1 on both positions: no texture chosen yet.
  EXPECT_EQ(layer.m_pTexture->GetData(0), -1);
  EXPECT_EQ(layer.m_pTexture->GetData(1), -1);
}

TEST(LandscapeLayer, RenderBeforeItsValuesDrawsNothing) {
  CVym_Landscape_Render layer;
  layertest::StateDevice device;
  // Before SetProperty the layer has no values; Render returns 0 and draws nothing.
  EXPECT_EQ(layer.Render(0, &device, nullptr, 1.0f, 0.05f), 0);
  EXPECT_TRUE(device.draws.empty());
}

TEST_F(LandscapeFrames, RestoreWithoutTheShaderResourceFails) {
  // the recording device's library has no such resource: nothing is registered
  CVym_Landscape_Render other;
  // An engine on an empty folder, whose shader library lacks the resource.
  soundtest::TempDir otherDir;
  CQelRenderEngine bare(otherDir.path().c_str(), "MSG");
  ASSERT_EQ(bare.Initilization(nullptr), 0);
  other.SetRenderEngine(&bare);
  other.SetProperty(nullptr);
  // A negative result and no handle registered for the horizon name.
  EXPECT_LT(other.RestoreDeviceObjects(&device), 0);
  DWORD handle = 0;
  EXPECT_LT(bare.QueryShaderHandle(kHorizonName, &handle), 0);

  // with both registered the handles reach both scenes
  for (CLandscapeScene* scene : layer.m_pScene) {
    EXPECT_EQ(scene->m_dwShader[CLandscapeScene::kHorizonShader], kHorizonHandle);
    EXPECT_EQ(scene->m_dwShader[CLandscapeScene::kDomeShader], kDomeHandle);
  }
}

TEST_F(LandscapeFrames, EmptySlotsDrawNothing) {
  // None of these slots holds a texture: −1, an unregistered 9 and a large 100000.
  for (int slot : {-1, 9, 100000}) {
    layer.m_pTexture->SetData(0, slot);
    for (BYTE type : {0, 1}) {
      layer.m_pType->SetValue(0, type);
      const int calls = device.stateCalls;
      Frame(0, 1.0f);
      EXPECT_TRUE(device.draws.empty()) << slot;
      // An unchanged state-call count means no state was set either.
      EXPECT_EQ(device.stateCalls, calls) << slot;
      // The scene's texture pointer for pos 0 is cleared.
      EXPECT_EQ(layer.m_pScene[type]->m_pTexture[0], nullptr);
    }
  }
}

TEST_F(LandscapeFrames, OneGridOverfillingTheTargetPerFrame) {
  for (BYTE type : {0, 1}) {
    device.draws.clear();
    layer.m_pType->SetValue(0, type);
    layer.m_pBrightness->SetValue(0, 0.7f);
    Frame(0, 1.0f);
    ASSERT_EQ(device.draws.size(), 1u);
    const testsupport::DrawRecord& draw = device.draws[0];
    const CLandscapeScene& scene = *layer.m_pScene[type];
    EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
    // A 64 × 48 grid of vertices.
    EXPECT_EQ(draw.numVertices, 64u * 48u);
    // 63 × 47 cells of two triangles each: 5922 triangles.
    EXPECT_EQ(draw.primCount, 2u * 63u * 47u);  // every cell of the grid, two triangles each
    EXPECT_EQ(draw.startIndex, scene.m_dwIBOffset);
    // The base vertex is the vertex-buffer byte offset over the 32-byte stride.
    EXPECT_EQ(device.baseVertex, scene.m_dwVBOffset / 32);
    EXPECT_EQ(device.streamStride, 32u);
    const layertest::StateDevice::Snapshot& at = device.atDraw.back();
    EXPECT_EQ(at.vertexShader, type == 0 ? kHorizonHandle : kDomeHandle);
    EXPECT_EQ(at.texture, &image);
    const float* c = at.constants.data();
    // Constant 25 carries the brightness in red, green and blue, alpha 0.
    EXPECT_TRUE(Vec(c + 4 * 25, 0.7f, 0.7f, 0.7f, 0.0f));
    // Constants 3 to 6 scale x and y by 1.1, so the grid overfills the target.
    EXPECT_TRUE(Vec(c + 4 * 3, 1.1f, 0, 0, 0));
    EXPECT_TRUE(Vec(c + 4 * 4, 0, 1.1f, 0, 0));
    EXPECT_TRUE(Vec(c + 4 * 5, 0, 0, 1, 0));
    EXPECT_TRUE(Vec(c + 4 * 6, 0, 0, 0, 1));
    // the grid's corners: a 2 x 2 rectangle of 32-byte vertices
    const float* v = Drawn<GridVertex>()->f;
    SCOPED_TRACE(int(type));
    // x runs from −32 × 2/63 ≈ −1.016 to 31 × 2/63 ≈ 0.984, a width of 2; y likewise over 47
    // steps.
    EXPECT_NEAR(v[0], -32.0f * 2.0f / 63.0f, 1e-5f);
    EXPECT_NEAR(v[1], -24.0f * 2.0f / 47.0f, 1e-5f);
    EXPECT_NEAR(v[(64 * 48 - 1) * 8 + 0], 31.0f * 2.0f / 63.0f, 1e-5f);
    EXPECT_NEAR(v[(64 * 48 - 1) * 8 + 1], 23.0f * 2.0f / 47.0f, 1e-5f);
  }
}

TEST_F(LandscapeFrames, AddAndNormalStatesAtTheDrawAndAfter) {
  const struct {
    BYTE blend;
    DWORD zEnable, alphaBlend, alphaOp;
  } cases[] = {{1, FALSE, TRUE, D3DTOP_SELECTARG2}, {0, TRUE, FALSE, D3DTOP_DISABLE}};
  for (const auto& c : cases) {
    // Another layer left blending on and depth off, which the draw must not inherit.
    device.now.render[D3DRS_ALPHABLENDENABLE] = TRUE;  // left by another layer
    device.now.render[D3DRS_ZENABLE] = FALSE;
    layer.m_pBlend->SetValue(0, c.blend);
    Frame(0, 2.0f);
    const layertest::StateDevice::Snapshot& at = device.atDraw.back();
    EXPECT_EQ(at.render.at(D3DRS_ZENABLE), c.zEnable) << int(c.blend);
    EXPECT_EQ(at.render.at(D3DRS_ALPHABLENDENABLE), c.alphaBlend) << int(c.blend);
    EXPECT_EQ(at.stage.at({0, D3DTSS_ALPHAOP}), c.alphaOp) << int(c.blend);
    if (c.blend == 1) {
      EXPECT_EQ(at.render.at(D3DRS_ZWRITEENABLE), static_cast<DWORD>(FALSE));
      EXPECT_EQ(at.render.at(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
      EXPECT_EQ(at.render.at(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
      EXPECT_EQ(at.stage.at({0, D3DTSS_ALPHAARG1}), static_cast<DWORD>(D3DTA_TEXTURE));
      EXPECT_EQ(at.stage.at({0, D3DTSS_ALPHAARG2}), static_cast<DWORD>(D3DTA_DIFFUSE));
    }
    EXPECT_EQ(at.stage.at({0, D3DTSS_COLOROP}), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(at.stage.at({0, D3DTSS_COLORARG1}), static_cast<DWORD>(D3DTA_TEXTURE));
    EXPECT_EQ(at.stage.at({0, D3DTSS_COLORARG2}), static_cast<DWORD>(D3DTA_DIFFUSE));
    EXPECT_EQ(at.stage.at({0, D3DTSS_ADDRESSU}), static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(at.stage.at({0, D3DTSS_ADDRESSV}), static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(at.stage.at({0, D3DTSS_MAGFILTER}), static_cast<DWORD>(D3DTEXF_LINEAR));
    EXPECT_EQ(at.stage.at({0, D3DTSS_MINFILTER}), static_cast<DWORD>(D3DTEXF_LINEAR));
    // what the next layer finds
    EXPECT_EQ(device.Render(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(device.Render(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(device.Render(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(device.now.texture, nullptr);
    EXPECT_EQ(device.pixelShader, 0u);
    EXPECT_EQ(device.now.stage.at({0, D3DTSS_ADDRESSU}), static_cast<DWORD>(D3DTADDRESS_CLAMP));
    EXPECT_EQ(device.now.stage.at({0, D3DTSS_ADDRESSV}), static_cast<DWORD>(D3DTADDRESS_CLAMP));
  }
}

TEST_F(LandscapeFrames, HorizonCameraConstants) {
  const struct {
    float pan1, pan2, distance, height, time;
  } cases[] = {{0.0f, 0.0f, 0.5f, 0.5f, 3.0f}, {0.4f, 0.2f, 0.8f, 0.1f, 1.3f}, {1.0f, -0.5f, 0.0f, 0.0f, -2.0f}};
  for (const auto& c : cases) {
    layer.m_pPan1->SetValue(1, c.pan1);
    layer.m_pPan2->SetValue(1, c.pan2);
    layer.m_pDistance->SetValue(1, c.distance);
    layer.m_pHeight->SetValue(1, c.height);
    Frame(1, c.time);
    // a = sin(time) · pan1 is the heading and b2 = sin(time) · pan2 the roll; case 2 gives a =
    // sin(1.3) · 0.4 ≈ 0.385.
    const float a = std::sin(c.time) * c.pan1, b2 = std::sin(c.time) * c.pan2, d = c.distance;
    const float s = c.height + 0.2f;  // the plane height follows "高さ" from the first frame on
    // C(60) packs cos a, distance · sin a, the plane height and 20.9.
    EXPECT_TRUE(Vec(device.C(60), std::cos(a), d * std::sin(a), s, 20.9f)) << c.time;
    // The time goes in the z of C(61).
    EXPECT_TRUE(Vec(device.C(61), -std::sin(a), d * std::cos(a), c.time, 0.0f)) << c.time;
    EXPECT_TRUE(Vec(device.C(62), std::cos(b2), std::sin(b2), 0, 0)) << c.time;
    EXPECT_TRUE(Vec(device.C(63), -std::sin(b2), std::cos(b2), 0, 0)) << c.time;
    // C(0) holds zeros and C(1) ones on every frame.
    EXPECT_TRUE(Vec(device.C(0), 0, 0, 0, 0));
    EXPECT_TRUE(Vec(device.C(1), 1, 1, 1, 1));
  }
  // straight ahead without roll when both pans are 0, whatever the time
  layer.m_pPan1->SetValue(1, 0.0f);
  layer.m_pPan2->SetValue(1, 0.0f);
  for (float time : {0.7f, 5.0f}) {
    Frame(1, time);
    // Both pans 0 make a = b2 = 0, so the cosines are 1 and the sines 0 at any time.
    EXPECT_TRUE(Vec(device.C(60), 1, 0, layer.m_pHeight->GetValue(1) + 0.2f, 20.9f));
    EXPECT_TRUE(Vec(device.C(62), 1, 0, 0, 0));
    EXPECT_TRUE(Vec(device.C(63), 0, 1, 0, 0));
  }
}

TEST_F(LandscapeFrames, DomeTurnsByItsSpeedAndRestartsOnATypeChange) {
  layer.m_pType->SetValue(0, 1);
  layer.m_pHeight->SetValue(0, 0.4f);
  layer.m_pPan1->SetValue(0, 0.3f);
  layer.m_pDistance->SetValue(0, 0.6f);
  // 0.2 rad per second; each frame draws the angle reached before it
  float angle = 0.0f, time = 0.0f;
  for (int i = 0; i < 8; ++i) {
    time += 0.25f;
    Frame(0, time, 0.25f);
    // The turn drawn is the angle reached before this frame's step.
    EXPECT_TRUE(Vec(device.C(62), std::cos(angle), 0, std::sin(angle), 0)) << i;
    EXPECT_TRUE(Vec(device.C(63), -std::sin(angle), 0, std::cos(angle), 0)) << i;
    const float a = std::sin(time) * 0.3f;
    // The dome's C(60) ends in 3 and 2, where the horizon's has height + 0.2 and 20.9.
    EXPECT_TRUE(Vec(device.C(60), std::cos(a), 0.6f * std::sin(a), 3.0f, 2.0f)) << i;
    EXPECT_TRUE(Vec(device.C(61), -std::sin(a), 0.6f * std::cos(a), time, 0.0f)) << i;
    // 0.25 s × 0.2 rad/s = 0.05 rad per frame.
    angle += 0.25f * 0.2f;
  }
  // 8 frames × 0.05 = 0.4 rad stored after the last draw.
  EXPECT_NEAR(layer.m_pScene[1]->m_fScene[0], 0.4f, 1e-5f);  // two seconds: 0.4 rad
  // pos 1 keeps its own angle
  EXPECT_EQ(layer.m_pScene[1]->m_fScene[1], 0.0f);

  // to the horizon and back: the dome starts again from angle 0
  layer.m_pType->SetValue(0, 0);
  // One horizon frame at the same time before switching back.
  Frame(0, time);
  layer.m_pType->SetValue(0, 1);
  Frame(0, time, 0.25f);
  EXPECT_TRUE(Vec(device.C(62), 1, 0, 0, 0));
  // The dome draws angle 0 again, then stores one step of 0.05.
  EXPECT_NEAR(layer.m_pScene[1]->m_fScene[0], 0.05f, 1e-6f);
}

TEST(LandscapeScenes, ResetAndFrameMove) {
  CHorizonScene horizon;
  horizon.m_fHeight[1] = 0.3f;
  horizon.m_fTime[1] = 4.0f;
  horizon.m_fLevel[1] = 0.5f;
  // Reset(1) sets the scene value to 1.5 and clears the clock and the level.
  horizon.Reset(1);
  EXPECT_EQ(horizon.m_fScene[1], 1.5f);
  EXPECT_EQ(horizon.m_fTime[1], 0.0f);
  EXPECT_EQ(horizon.m_fLevel[1], 0.0f);
  horizon.FrameMove(1, nullptr, 0.0f, 0.1f);
  // One FrameMove brings the scene value from 1.5 to 0.3 + 0.2 = 0.5.
  EXPECT_FLOAT_EQ(horizon.m_fScene[1], 0.5f);
  EXPECT_FLOAT_EQ(horizon.m_fTime[1], 0.1f);

  // the level jumps up to the sound and decays by max(0, 1 - 2 elapsed)
  CDomeScene dome;
  dome.m_fScene[0] = 2.0f;
  dome.Reset(0);
  EXPECT_EQ(dome.m_fScene[0], 0.0f);
  dome.m_fSoundLevel = 0.8f;
  dome.FrameMove(0, nullptr, 0.0f, 0.1f);
  // The level rises to the sound of 0.8 at once.
  EXPECT_FLOAT_EQ(dome.m_fLevel[0], 0.8f);
  dome.m_fSoundLevel = 0.1f;
  dome.FrameMove(0, nullptr, 0.0f, 0.1f);
  // 0.1 is below the decayed 0.8 × (1 − 2 × 0.1) = 0.64, so the decay wins.
  EXPECT_FLOAT_EQ(dome.m_fLevel[0], 0.64f);
  dome.FrameMove(0, nullptr, 0.0f, 0.6f);
  // 1 − 2 × 0.6 is negative, the factor becomes 0 and the level drops to 0.
  EXPECT_FLOAT_EQ(dome.m_fLevel[0], 0.0f);
  EXPECT_EQ(dome.m_fScene[0], 0.0f);  // FrameMove leaves the turn to the drawing
}

}  // namespace
