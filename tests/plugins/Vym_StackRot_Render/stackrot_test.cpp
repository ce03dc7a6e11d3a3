// The stack rot layer on a recording device: its values, device steps, the figures' copies,
// the ribbon, the clock, the cameras, the tint and its states.
#include <cmath>
#include <memory>
#include <vector>

#include "DX8Shader.h"
#include "DX8w52PrimObject.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "StackRotFlashArt.h"
#include "Vym_StackRot_Render.h"
#include "layer_device.h"

namespace {

using layertest::FakeTexture;
using Vertex = CDX8w52PrimObjectTexVertex;

// Name of the vertex shader the layer asks the engine for on restore; SetUp registers it under
// kFlatHandle, and the tests then expect that handle in m_dwFlatBillboardVS and as the vertex
// shader of every strip.
const char* const kFlatBillboard = "6A0ED57E-E437-43d8-A336-B64E17CDE38B";
constexpr DWORD kFlatHandle = 41;

// One recorded DrawPrimitive call: its primitive type and range, the device's state snapshot at
// that moment, and the pixel shader bound then.
struct StripDraw {
  D3DPRIMITIVETYPE type;
  UINT start, count;
  layertest::StateDevice::Snapshot states;
  DWORD pixelShader;
};

class StripDevice : public layertest::StateDevice {
 public:
  // Copies the current snapshot but keeps only the vertex shader constants of registers 0 to 31
  // (32 × 4 floats), so every register index the tests read from a strip must lie below 32;
  // nothing is drawn and D3D_OK is always returned.
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
    Snapshot shot = now;
    shot.constants.assign(constants.begin(), constants.begin() + 32 * 4);
    strips.push_back({type, start, count, std::move(shot), pixelShader});
    return D3D_OK;
  }
  std::vector<StripDraw> strips;
};

// The layer of an engine without a device, a texture in slot 3 for both pos.
class StackRotFrames : public testing::Test {
 protected:
  // The fake capture backend, given no devices, is installed before the engine is made and removed
  // only after the engine is destroyed in TearDown.
  void SetUp() override {
    DSoundSetCaptureBackend(std::make_shared<CDSoundFakeCaptureBackend>(std::vector<std::string>{}));
    engine = std::make_unique<CQelRenderEngine>(dir.path().c_str(), "MSG");
    ASSERT_EQ(engine->Initilization(nullptr), 0);
    image.AddRef();  // the manager's reference
    ASSERT_EQ(engine->GetTextureManager()->RegisterTexture(3, D3DPOOL_MANAGED, &image), 0);
    // Without this name the layer's restore has no billboard shader; the bare layer in
    // DeviceStepsThatFail shows that a restore without it fails.
    ASSERT_EQ(engine->RegisterVertexShaderHandle(kFlatBillboard, kFlatHandle), 0);
    layer.SetRenderEngine(engine.get());
    // SetProperty creates the values (m_pTexture, m_pType and the rest), so it must come before
    // the restore and before the slots are set.
    layer.SetProperty(nullptr);
    ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
    // Slot 3 holds image, for the output (pos 0) and the preview (pos 1) alike.
    layer.m_pTexture->SetData(0, 3);
    layer.m_pTexture->SetData(1, 3);
  }
  // The layer is invalidated while the engine still exists, and the engine is reset here so it is
  // gone before the members image and device are destroyed.
  void TearDown() override {
    layer.InvalidateDeviceObjects(&device);
    engine.reset();
    DSoundSetCaptureBackend(nullptr);
  }
  // The third Render argument is always null here; a non-zero result from Render fails the test at
  // once.
  void Frame(int pos, float time = 1.0f, float elapsed = 0.05f) {
    ASSERT_EQ(layer.Render(pos, &device, nullptr, time, elapsed), 0);
  }
  // Reads the vertices the layer wrote into the figure's fake buffer; valid only while
  // m_pShape[pos] exists, from a restore to the next invalidate.
  const Vertex* Ribbon(int pos) const {
    const auto* fake = static_cast<testsupport::FakeVB*>(layer.m_pShape[pos]->m_pVertex->m_pVB);
    return reinterpret_cast<const Vertex*>(fake->bytes.data());
  }

  soundtest::TempDir dir;
  std::unique_ptr<CQelRenderEngine> engine;
  StripDevice device;
  FakeTexture image{8, 8, D3DFMT_A8R8G8B8};  // outlives the engine
  CVym_StackRot_Render layer;
};

D3DXMATRIXA16 Rotation(float x, float y, float z, float angle) {
  const D3DXVECTOR3 axis(x, y, z);
  D3DXMATRIXA16 m;
  D3DXMatrixRotationAxis(&m, &axis, angle);
  return m;
}

D3DXMATRIXA16 Translation(float x, float y, float z) {
  D3DXMATRIXA16 m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

// D3DX uses row vectors, so in a * b the transform a is applied first.
D3DXMATRIXA16 operator*(const D3DXMATRIXA16& a, const D3DXMATRIXA16& b) {
  D3DXMATRIXA16 m;
  D3DXMatrixMultiply(&m, &a, &b);
  return m;
}

// The starting rotation and the step of a figure at its time t, written out afresh.
void FigureMatrices(int type, float t, D3DXMATRIXA16& init, D3DXMATRIXA16& step) {
  D3DXMatrixIdentity(&init);
  D3DXMatrixIdentity(&step);
  // Only types 1 and 3 use s, so their steps change with the figure's time.
  const float s = std::sin(3 * t);
  switch (type) {
    case 0:
      init = Rotation(0.3f, -0.2f, 0.4f, t / 2);
      // Type 0's step turns by pi/8 about z, moves by (0, 1, 1), then turns by 0.9 about z.
      step = Rotation(0, 0, 1, D3DX_PI / 8) * Translation(0, 1, 1) * Rotation(0, 0, 1, 0.9f);
      break;
    case 1:
      init = Rotation(0.6f, 0, 0, t / 2);
      step = Translation(0.5f + 0.1f * s, 0, 0);
      break;
    case 2:
      init = Rotation(5.6f, 3, 1, 1.5f * t);
      step = Rotation(-1.3f, 0.3f, 1, D3DX_PI / 4) * Translation(0.8f, 0.3f, -0.4f) * Rotation(0.4f, 0.1f, -1, 0.9f);
      break;
    case 3:
      // Type 3 has no starting rotation; its whole motion is in the step.
      step = Translation(0.2f * s, 0.2f, 0.1f) * Rotation(-1.3f, 0.8f * s, 0.4f, 0.1f * t);
      break;
    // Any other type, such as the 9 the copy test forces, leaves both matrices identity, so every
    // copy gets only the view and projection.
    default:
      break;
  }
}

TEST(StackRotValues, ValuesOfTheActionAndTextureGroups) {
  CVym_StackRot_Render layer;
  layer.SetProperty(nullptr);
  CQelParameter* action = layer.QueryParameter("Action");
  ASSERT_NE(action, nullptr);
  ASSERT_EQ(action->GetValueNum(), 4);
  EXPECT_EQ(action->GetVariable(0), layer.m_pType);
  EXPECT_EQ(action->GetVariable(1), layer.m_pBrightness);
  EXPECT_EQ(action->GetVariable(2), layer.m_pSpeed);
  EXPECT_EQ(action->GetVariable(3), layer.m_pBlend);
  // Each enum's property name and candidate list, in the order the candidates must be returned.
  const struct {
    CQel_EnumValue* value;
    const char* name;
    std::vector<const char*> candidates;
  } enums[] = {{layer.m_pType, "タイプ", {"回帯", "波", "海月", "光踊"}}, {layer.m_pBlend, "合成", {"加算", "逆減算"}}};
  for (const auto& e : enums) {
    EXPECT_STREQ(e.value->GetPropertyName(), e.name);
    // Both enums report variable type 2 and are not boolean, although the blend has exactly two
    // candidates.
    EXPECT_EQ(e.value->GetVariableType(), 2);
    EXPECT_FALSE(e.value->IsBooleanType()) << e.name;
    ASSERT_EQ(e.value->GetCandidacyCount(), static_cast<int>(e.candidates.size())) << e.name;
    for (size_t i = 0; i < e.candidates.size(); ++i)
      EXPECT_STREQ(e.value->GetCandidacy(static_cast<int>(i)), e.candidates[i]) << e.name;
    // Both enums start with candidate 0 selected on both pos.
    for (int pos = 0; pos < 2; ++pos) EXPECT_EQ(e.value->m_bySelected[pos], 0) << e.name;
  }
  // Brightness and speed start at 0.5 on both pos.
  for (CQel_FloatValue* v : {layer.m_pBrightness, layer.m_pSpeed})
    for (int pos = 0; pos < 2; ++pos) EXPECT_EQ(v->GetValue(pos), 0.5f);
  EXPECT_STREQ(layer.m_pBrightness->GetPropertyName(), "明るさ");
  EXPECT_STREQ(layer.m_pSpeed->GetPropertyName(), "スピード");

  CQelParameter* media = layer.QueryParameter("COMMONTEXTURE");
  ASSERT_NE(media, nullptr);
  ASSERT_EQ(media->GetValueNum(), 1);
  EXPECT_STREQ(layer.m_pTexture->GetPropertyName(), "ENV_TEXTURE");
  EXPECT_EQ(layer.m_pTexture->GetVariableSubType(), 5);
  // The texture value starts at -1 until a slot is set, as the fixture does with slot 3.
  EXPECT_EQ(layer.m_pTexture->GetData(0), -1);
  EXPECT_EQ(layer.GetActionStatus(), 0);
}

TEST_F(StackRotFrames, RestoreMakesAFigurePerPosAndInvalidateFreesThem) {
  for (int pos = 0; pos < 2; ++pos) {
    ASSERT_NE(layer.m_pShape[pos], nullptr);
    // The output figure draws 32 copies and the preview 8, as the copy-count test confirms.
    EXPECT_EQ(layer.m_pShape[pos]->m_nRepeat, pos == 0 ? 32 : 8);
    // 20 bytes per vertex, the stride the device is later expected to receive.
    EXPECT_EQ(layer.m_pShape[pos]->m_nStride, 20);
    EXPECT_EQ(layer.m_pShape[pos]->m_nKind, PRIMVERTEX_POSTEX);
    EXPECT_EQ(layer.m_pShape[pos]->m_fTime, 0.0f);
    EXPECT_EQ(layer.m_pShape[pos]->m_nType, 0);
    EXPECT_EQ(layer.m_pCurrentTexture[pos], nullptr);
  }
  EXPECT_EQ(layer.m_dwFlatBillboardVS, kFlatHandle);
  D3DXMATRIXA16 projection;
  // The projection is rebuilt with the same arguments and compared byte for byte, so the layer
  // must build it from exactly these values.
  D3DXMatrixPerspectiveFovLH(&projection, 0.5711987f, 4.0f / 3.0f, 0.1f, 100.0f);
  EXPECT_EQ(std::memcmp(&projection, &layer.m_matProjection, sizeof projection), 0);
  EXPECT_TRUE(layer.m_pBlend->IsAvailable());

  // a device reset: the figures start again at time 0 with type 0, then take the selection again
  layer.m_pType->SetValue(0, 2);
  Frame(0);
  ASSERT_EQ(layer.m_pShape[0]->m_nType, 2);
  ASSERT_GT(layer.m_pShape[0]->m_fTime, 0.0f);
  ASSERT_EQ(layer.InvalidateDeviceObjects(&device), 0);
  EXPECT_EQ(layer.m_pShape[0], nullptr);
  EXPECT_EQ(layer.m_pShape[1], nullptr);
  // With no figures Render still returns 0 and draws nothing.
  EXPECT_EQ(layer.Render(0, &device, nullptr, 1.0f, 0.05f), 0);  // nothing to draw with
  ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
  // The restore starts the figure at time 0 with type 0 and marks the type value changed, so the
  // next frame takes type 2 again.
  EXPECT_EQ(layer.m_pShape[0]->m_fTime, 0.0f);
  EXPECT_EQ(layer.m_pShape[0]->m_nType, 0);
  Frame(0);
  EXPECT_EQ(layer.m_pShape[0]->m_nType, 2);
}

TEST_F(StackRotFrames, DeviceStepsThatFail) {
  // without blend-operation support the blend choice is marked unavailable, and still obeyed
  device.miscCaps = 0;
  ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);  // a second restore replaces the figures
  EXPECT_FALSE(layer.m_pBlend->IsAvailable());
  layer.m_pBlend->SetValue(0, 1);
  Frame(0);
  ASSERT_FALSE(device.strips.empty());
  // The reverse-subtract choice reaches the device even though the value is marked unavailable.
  EXPECT_EQ(device.strips[0].states.render[D3DRS_BLENDOP], static_cast<DWORD>(D3DBLENDOP_REVSUBTRACT));

  // a figure whose buffer cannot be made fails the restore with the device's result
  device.failCreateBuffers = true;
  // The fake fails buffer creation, and the restore hands back that HRESULT unchanged.
  EXPECT_EQ(layer.RestoreDeviceObjects(&device), D3DERR_OUTOFVIDEOMEMORY);
  device.failCreateBuffers = false;
  ASSERT_EQ(layer.InvalidateDeviceObjects(&device), 0);

  // and without the flat-billboard shader the restore fails with the query's result
  CVym_StackRot_Render bare;
  bare.SetProperty(nullptr);
  EXPECT_LT(bare.RestoreDeviceObjects(&device), 0);
  EXPECT_EQ(bare.m_pShape[0], nullptr);
}

TEST_F(StackRotFrames, OutputDrawsThirtyTwoCopiesAndThePreviewEight) {
  const struct {
    int pos;
    size_t copies;
  } rows[] = {{0, 32}, {1, 8}};
  for (const auto& row : rows) {
    device.strips.clear();
    Frame(row.pos);
    // One strip per copy: 32 for the output, 8 for the preview.
    ASSERT_EQ(device.strips.size(), row.copies) << row.pos;
    for (const StripDraw& strip : device.strips) {
      EXPECT_EQ(strip.type, D3DPT_TRIANGLESTRIP);
      EXPECT_EQ(strip.start, 0u);
      // 30 triangles per strip: the ribbon has 16 pairs of vertices, 32 in all, and a strip of 32
      // vertices makes 32 - 2 = 30 triangles.
      EXPECT_EQ(strip.count, 30u);
    }
  }
  // The stream stride matches the figure's 20-byte vertex.
  EXPECT_EQ(device.streamStride, 20u);
}

TEST_F(StackRotFrames, StatesOfTheDrawAndAfterIt) {
  const struct {
    BYTE blend;
    DWORD op;
  } rows[] = {{0, D3DBLENDOP_ADD}, {1, D3DBLENDOP_REVSUBTRACT}};
  for (const auto& row : rows) {
    device.strips.clear();
    layer.m_pBlend->SetValue(0, row.blend);
    Frame(0);
    ASSERT_FALSE(device.strips.empty());
    // States as they stood at the last copy's draw.
    auto& at = device.strips.back().states;
    EXPECT_EQ(at.render[D3DRS_BLENDOP], row.op);
    // The figure is added one-to-one with the chosen blend operation, without depth testing, depth
    // writes or culling; its texture is modulated by the diffuse colour with linear filtering.
    EXPECT_EQ(at.render[D3DRS_ALPHABLENDENABLE], static_cast<DWORD>(TRUE));
    EXPECT_EQ(at.render[D3DRS_SRCBLEND], static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(at.render[D3DRS_DESTBLEND], static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(at.render[D3DRS_ZENABLE], static_cast<DWORD>(FALSE));
    EXPECT_EQ(at.render[D3DRS_ZWRITEENABLE], static_cast<DWORD>(FALSE));
    EXPECT_EQ(at.render[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ((at.stage[{0, D3DTSS_COLOROP}]), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ((at.stage[{0, D3DTSS_COLORARG1}]), static_cast<DWORD>(D3DTA_TEXTURE));
    EXPECT_EQ((at.stage[{0, D3DTSS_COLORARG2}]), static_cast<DWORD>(D3DTA_DIFFUSE));
    for (auto filter : {D3DTSS_MAGFILTER, D3DTSS_MINFILTER, D3DTSS_MIPFILTER})
      EXPECT_EQ((at.stage[{0, filter}]), static_cast<DWORD>(D3DTEXF_LINEAR));
    EXPECT_EQ(at.texture, &image);
    EXPECT_EQ(at.vertexShader, kFlatHandle);
    EXPECT_EQ(device.strips.back().pixelShader, 0u);

    // After the frame the layer has put back add, counter-clockwise culling, depth on, blending
    // off and no texture, whichever blend was used.
    EXPECT_EQ(device.Render(D3DRS_BLENDOP), static_cast<DWORD>(D3DBLENDOP_ADD));
    EXPECT_EQ(device.Render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(device.Render(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(device.Render(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(device.Render(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(device.now.texture, nullptr);
  }
}

TEST_F(StackRotFrames, TintFollowsThreeSpectrumBands) {
  float* spectrum = engine->GetSoundFFTLevel();
  const struct {
    float brightness, red, green, blue;
    D3DXCOLOR want;
  } rows[] = {
      {0.5f, 0.0f, 0.0f, 0.0f, D3DXCOLOR(0.6f, 0.6f, 0.6f, 1.0f)},
      {0.5f, 1.0f, 1.0f, 1.0f, D3DXCOLOR(1.0f, 0.9f, 1.0f, 1.0f)},
      {1.0f, 0.5f, 0.0f, 0.25f, D3DXCOLOR(1.6f, 1.2f, 1.4f, 1.0f)},
  };
  for (const auto& row : rows) {
    // Spectrum bins 96, 224 and 384 feed the red, green and blue channels of the tint.
    spectrum[96] = row.red;
    spectrum[224] = row.green;
    spectrum[384] = row.blue;
    layer.m_pBrightness->SetValue(0, row.brightness);
    device.strips.clear();
    Frame(0);
    ASSERT_FALSE(device.strips.empty());
    // The colour register is read from the first strip's snapshot; each register holds 4 floats.
    const float* c25 = &device.strips[0].states.constants[SHADER_CV_COLOR * 4];
    // In silence at brightness 0.5 every channel is 0.6; the third row shows a channel can exceed
    // 1, and alpha stays 1 in every row.
    EXPECT_NEAR(c25[0], row.want.r, 1e-5f);
    EXPECT_NEAR(c25[1], row.want.g, 1e-5f);
    EXPECT_NEAR(c25[2], row.want.b, 1e-5f);
    EXPECT_EQ(c25[3], 1.0f);
  }
}

TEST_F(StackRotFrames, CopiesPileUpTheFiguresStep) {
  for (int type : {0, 1, 2, 3, 9}) {
    // Invalidate and restore for each type, so every run starts the figure's clock from 0.
    layer.InvalidateDeviceObjects(&device);
    ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
    layer.m_pType->ClearChangeFlag(0);  // the restore marked it changed
    layer.m_pShape[0]->m_nType = type;  // 9: a value no candidate gives
    device.strips.clear();
    const float time = 2.0f;
    // The figure's clock steps by (0 + 0.5 × 2) × 0.7 = 0.7, while the camera takes the frame time
    // 2.0.
    Frame(0, time, 0.7f);  // silence, speed 0.5: the clock steps by 0.7
    const float t = layer.m_pShape[0]->m_fTime;
    ASSERT_NEAR(t, 0.7f, 1e-6f);
    ASSERT_EQ(device.strips.size(), 32u);

    D3DXMATRIXA16 init, step, view, projection;
    FigureMatrices(type, t, init, step);
    D3DXVECTOR3 eye, target;
    // The camera is built from the frame time, not from the figure's clock t.
    CVym_StackRot_Render::FigureCamera(type, time, eye, target);
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.5711987f, 4.0f / 3.0f, 0.1f, 100.0f);
    // World starts at the starting rotation and is multiplied by the step before each copy, so
    // copy k carries init × step^(k + 1).
    D3DXMATRIXA16 world = init;
    for (size_t k = 0; k < 32; ++k) {
      world = world * step;
      D3DXMATRIXA16 wvp = world * view * projection;
      // The constants hold the transposed product, so the expected matrix is transposed before the
      // comparison.
      D3DXMatrixTranspose(&wvp, &wvp);
      const float* c3 = &device.strips[k].states.constants[SHADER_CV_WORLDVIEWPROJ * 4];
      // The tolerance grows with the element's size, because large elements lose absolute
      // precision through 32 chained multiplications.
      for (int e = 0; e < 16; ++e)
        ASSERT_NEAR(c3[e], wvp.m[e / 4][e % 4], 1e-3f * std::max(1.0f, std::abs(wvp.m[e / 4][e % 4])))
            << "type " << type << " copy " << k << " element " << e;
    }
  }
}

TEST_F(StackRotFrames, RibbonWrigglesOnTheFiguresClock) {
  Frame(0, 1.0f, 0.4f);  // t = 0.4
  const float t = 0.4f;
  const Vertex* v = Ribbon(0);
  for (int i = 0; i < 16; ++i) {
    // Point i of the ribbon: x = 2cos 2t, y spreads 5 units over i = 0 to 15 shifted by -2.5 sin
    // t, z = sin(0.3i + t); vertices 2i and 2i + 1 sit 0.25 to its left and right.
    const D3DXVECTOR3 p(2 * std::cos(2 * t), 5.0f * i / 15.0f - 2.5f * std::sin(t), std::sin(0.3f * i + t));
    EXPECT_NEAR(v[2 * i].p.x, p.x - 0.25f, 1e-5f) << i;
    EXPECT_NEAR(v[2 * i + 1].p.x, p.x + 0.25f, 1e-5f) << i;
    EXPECT_NEAR(v[2 * i].p.y, p.y, 1e-5f) << i;
    EXPECT_NEAR(v[2 * i + 1].p.z, p.z, 1e-5f) << i;
  }
  // the clock steps by (level + speed x 2) x elapsed
  layer.m_pSpeed->SetValue(0, 1.5f);
  Frame(0, 1.1f, 0.1f);
  // Silence gives level 0, so the step is (0 + 1.5 × 2) × 0.1 = 0.3, taking the clock from 0.4 to
  // 0.7.
  EXPECT_NEAR(layer.m_pShape[0]->m_fTime, 0.4f + 0.3f, 1e-6f);
  EXPECT_EQ(layer.m_pShape[1]->m_fTime, 0.0f) << "each pos has its own figure";

  // speed 0 in silence: the figure stands still while the camera moves on with the frame time
  layer.m_pSpeed->SetValue(0, 0.0f);
  // v points into the fake buffer itself, so its bytes are copied now and compared with the same
  // storage after the frame.
  const std::vector<BYTE> ribbon(reinterpret_cast<const BYTE*>(v), reinterpret_cast<const BYTE*>(v + 32));
  const D3DXMATRIXA16 view = layer.m_matView;
  device.strips.clear();
  Frame(0, 5.0f, 0.1f);
  EXPECT_NEAR(layer.m_pShape[0]->m_fTime, 0.7f, 1e-6f);
  EXPECT_EQ(std::memcmp(ribbon.data(), Ribbon(0), ribbon.size()), 0);
  // The view still changes, because the camera follows the frame time 5.0.
  EXPECT_NE(std::memcmp(&view, &layer.m_matView, sizeof view), 0);
  EXPECT_EQ(device.strips.size(), 32u);
}

TEST_F(StackRotFrames, AnEmptySlotDrawsNothingButTakesTheCameraAndTheType) {
  // Slot 9 has no texture: no strip and no state call, and the clock stays at 0, yet the type is
  // taken, its change flag cleared and the view updated.
  layer.m_pTexture->SetData(0, 9);
  layer.m_pType->SetValue(0, 3);
  const D3DXMATRIXA16 view = layer.m_matView;
  Frame(0, 2.0f, 0.5f);
  EXPECT_TRUE(device.strips.empty());
  EXPECT_EQ(device.stateCalls, 0);
  EXPECT_EQ(layer.m_pShape[0]->m_fTime, 0.0f);
  EXPECT_EQ(layer.m_pShape[0]->m_nType, 3);
  EXPECT_FALSE(layer.m_pType->IsChange(0));
  EXPECT_NE(std::memcmp(&view, &layer.m_matView, sizeof view), 0);
  EXPECT_EQ(layer.m_pCurrentTexture[0], nullptr);

  // a buffer that cannot be locked: no copies, the clock stands still, the frame still succeeds
  layer.m_pTexture->SetData(0, 3);
  // With the texture found but the buffer lock failing, the texture is recorded as current while
  // nothing is drawn and the clock does not move.
  static_cast<testsupport::FakeVB*>(layer.m_pShape[0]->m_pVertex->m_pVB)->failLocks = true;
  Frame(0, 2.0f, 0.5f);
  EXPECT_TRUE(device.strips.empty());
  EXPECT_EQ(layer.m_pShape[0]->m_fTime, 0.0f);
  EXPECT_EQ(layer.m_pCurrentTexture[0], &image);
}

TEST(StackRotCamera, EachFigureHasItsOwnCamera) {
  // Worked with T = 0.7; types 4 and 200 fall back to type 0's camera.
  const float T = 0.7f, s = std::sin(T), c = std::cos(T);
  const struct {
    int type;
    D3DXVECTOR3 eye, target;
  } rows[] = {
      {0, {0.01f * s, c, -5.2f}, {0, 0, 0}},         {1, {0.01f * s, 0.01f * c, 0.2f}, {5, 0, 0}},
      {2, {1.01f * s, 2 * c, -20.2f}, {0, -5, 0}},   {3, {0.6f * s, 15, -8}, {0, 0, 0}},
      {4, {0.01f * s, c, -5.2f}, {0, 0, 0}},         {200, {0.01f * s, c, -5.2f}, {0, 0, 0}},
  };
  for (const auto& row : rows) {
    D3DXVECTOR3 eye, target;
    CVym_StackRot_Render::FigureCamera(row.type, T, eye, target);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR((&eye.x)[i], (&row.eye.x)[i], 1e-6f) << row.type;
      EXPECT_NEAR((&target.x)[i], (&row.target.x)[i], 1e-6f) << row.type;
    }
  }
}

}  // namespace
