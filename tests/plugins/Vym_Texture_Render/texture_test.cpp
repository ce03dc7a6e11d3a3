// The texture layer: its values, the image it takes from the texture manager, its two motions,
// the tint and its states, driven on a recording device.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "DX8w52PrimObject.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "TextureSpinEffect.h"
#include "TextureStillEffect.h"
#include "Vym_Texture_Render.h"
#include "layer_device.h"
#include "win/crt.h"

namespace {

using layertest::FakeTexture;
using layertest::StateDevice;
using Vertex = CDX8w52PrimObjectTexVertex;

// Shader names the layer looks up in the engine. SetUp registers them under handles 11 and 12, and
// the still test expects the first one's handle at the draw.
const char* const kFlatBillboard = "6A0ED57E-E437-43d8-A336-B64E17CDE38B";
const char* const kPosNormText = "B9DA6C2B-2366-4491-98CA-FC9F820F95CD";
// A handle unlike any other in the fixture, so comparing the vertex shader at the draw shows which
// of the two names the layer used.
constexpr DWORD kFlatHandle = 11;

// wvp as the constants c3-c6 hold it.
testing::AssertionResult SameTransform(const std::vector<float>& constants, const D3DXMATRIXA16& world,
                                       const D3DXMATRIXA16& view, const D3DXMATRIXA16& projection) {
  // The expected product comes from the same helper the layer's shader constants come from, so the
  // tests compare results and not a formula written out again.
  D3DXMATRIXA16 wvp;
  CDX8Shader::Make_WORLDVIEWPROJ(wvp, world, view, projection);
  // Reads the 16 floats from register SHADER_CV_WORLDVIEWPROJ onward (four floats per register)
  // against the flat matrix. It allows 1e-4 per element and reports the first element that
  // differs, with both values.
  for (int k = 0; k < 16; ++k)
    if (std::abs(constants[SHADER_CV_WORLDVIEWPROJ * 4 + k] - static_cast<const float*>(wvp)[k]) > 1e-4f)
      return testing::AssertionFailure() << "element " << k << ": " << constants[SHADER_CV_WORLDVIEWPROJ * 4 + k]
                                         << " against " << static_cast<const float*>(wvp)[k];
  return testing::AssertionSuccess();
}

// Left-handed camera looking toward (0, 0, -0.1) with y up. The still test puts the eye at (0, 0,
// -5); the spin test moves it with time.
D3DXMATRIXA16 View(const D3DXVECTOR3& eye) {
  D3DXMATRIXA16 view;
  const D3DXVECTOR3 at(0, 0, -0.1f), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  return view;
}

// A 30 degree vertical field, 4:3 aspect, near 0.1 and far 1000. It must equal the layer's own
// projection, because SameTransform checks the whole world-view-projection product.
D3DXMATRIXA16 Projection() {
  D3DXMATRIXA16 projection;
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 6, 4.0f / 3.0f, 0.1f, 1000.0f);
  return projection;
}

// A layer of an engine without a device: a texture in slot 3, a 128 x 64 picture in slot 4 and
// the picture texture made on the recording device.
class TextureFrames : public layertest::EngineWithoutDevice {
 protected:
  // Order matters here: the manager gets the device before any texture is registered, the shader
  // names exist before the restore looks them up, and the values exist before the restore and
  // before the slots are set.
  void SetUp() override {
    // Gets the size of the layer's vertex (position plus u, v), which the still test later finds
    // as the stream stride of 20.
    StartEngine(sizeof(Vertex));
    textures = engine->GetTextureManager();
    // The picture slot registered below is uploaded into a texture made on this recording device,
    // so the device must come first.
    ASSERT_EQ(textures->InitDeviceObjects(&device), 0);
    image.AddRef();  // the manager's reference
    // Slot 3 holds the fixture's 8 x 8 image, which the still test expects bound at the draw.
    ASSERT_EQ(textures->RegisterTexture(3, D3DPOOL_MANAGED, &image), 0);
    // A 128 x 64 block of opaque green ARGB pixels. The picture test checks the low 24 bits of the
    // uploaded copy against 0x00FF00.
    auto* pixels = static_cast<DWORD*>(std::malloc(128 * 64 * 4));
    for (int i = 0; i < 128 * 64; ++i) pixels[i] = 0xFF00FF00;
    ASSERT_EQ(textures->RegisterDIB(4, 128, 64, pixels), 0);

    // Both names must be known before RestoreDeviceObjects. The last test shows the restore fails
    // with none of them, and still fails with only the first.
    ASSERT_EQ(engine->RegisterVertexShaderHandle(kFlatBillboard, kFlatHandle), 0);
    ASSERT_EQ(engine->RegisterVertexShaderHandle(kPosNormText, 12), 0);
    layer.SetRenderEngine(engine.get());
    // A null property creates the default values. Until then GetActionStatus reports 0 and the
    // parameter groups do not exist.
    layer.SetProperty(nullptr);
    ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
    // The restore gives each effect its own buffers. Pointing them at the base's vb and ib lets
    // the tests read the drawn quad through Drawn and compare the stream. Any later restore must
    // repeat this, as the blend test does.
    for (CTextureEffect* effect : layer.m_pEffect) {
      effect->m_pDynamicVB = vb.get();
      effect->m_pDynamicIB = ib.get();
    }
    // Both positions show slot 3 as texture and slot 4 as picture, so the default type 0 draws the
    // image on either position.
    layer.m_pTexture->SetData(0, 3);
    layer.m_pTexture->SetData(1, 3);
    layer.m_pPicture->SetData(0, 4);
    layer.m_pPicture->SetData(1, 4);
  }

  // Renders one position with no target and fails the test on a non-zero result. Elapsed defaults
  // to 0.05 s.
  void Frame(int pos, float time = 0.0f, float elapsed = 0.05f) {
    ASSERT_EQ(layer.Render(pos, &device, nullptr, time, elapsed), 0);
  }
  // The effect at index 1 is the spinning one, used by types 1 and 3. Index 0 draws the still
  // types.
  CTextureSpinEffect& Spin() { return *static_cast<CTextureSpinEffect*>(layer.m_pEffect[1]); }
  const Vertex* Quad() const { return Drawn<Vertex>(); }

  FakeTexture image{8, 8, D3DFMT_A8R8G8B8};  // outlives the engine, which the base's TearDown ends
  CQelTextureManager* textures = nullptr;
  CVym_Texture_Render layer;
};

// The operator-facing values: the Render group and its order, the candidate lists that the
// selected index picks from, the defaults of both positions, and the two media groups.
TEST(TextureLayer, ValuesOfTheRenderAndMediaGroups) {
  CVym_Texture_Render layer;
  layer.SetProperty(nullptr);
  CQelParameter* render = layer.QueryParameter("Render");
  ASSERT_NE(render, nullptr);
  // Exactly three values, in the order type, brightness, blend.
  ASSERT_EQ(render->GetValueNum(), 3);
  EXPECT_EQ(render->GetVariable(0), layer.m_pType);
  EXPECT_EQ(render->GetVariable(1), layer.m_pBrightness);
  EXPECT_EQ(render->GetVariable(2), layer.m_pBlend);
  EXPECT_STREQ(layer.m_pType->GetPropertyName(), "タイプ");
  EXPECT_STREQ(layer.m_pBrightness->GetPropertyName(), "明るさ");
  EXPECT_STREQ(layer.m_pBlend->GetPropertyName(), "合成");
  const std::vector<const char*> types = {"静止画", "合成回転", "静止画(Picture)", "合成回転(Picture)"};
  const std::vector<const char*> blends = {"加算", "減算", "逆減算", "最小値", "最大値"};
  // Order matters in both lists: the type and blend tests select by index, so index 3 is the
  // spinning picture type and index 4 is the max blend.
  ASSERT_EQ(layer.m_pType->GetCandidacyCount(), types.size());
  for (std::size_t i = 0; i < types.size(); ++i) EXPECT_STREQ(layer.m_pType->GetCandidacy(static_cast<int>(i)), types[i]);
  ASSERT_EQ(layer.m_pBlend->GetCandidacyCount(), blends.size());
  for (std::size_t i = 0; i < blends.size(); ++i) EXPECT_STREQ(layer.m_pBlend->GetCandidacy(static_cast<int>(i)), blends[i]);
  EXPECT_FALSE(layer.m_pType->IsBooleanType());
  EXPECT_FALSE(layer.m_pBlend->IsBooleanType());
  // Both positions start at index 0 with brightness 0.5.
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer.m_pType->GetSelectedIndex(pos), 0);
    EXPECT_EQ(layer.m_pBlend->GetSelectedIndex(pos), 0);
    EXPECT_EQ(layer.m_pBrightness->GetValue(pos), 0.5f);
  }
  // one unnamed media value per category group, no slot chosen
  const struct {
    const char* group;
    BYTE subKind;
    CQel_PlugInCommValue* value;
  } media[] = {{"COMMONTEXTURE", 5, layer.m_pTexture}, {"COMMONPICTURE", 8, layer.m_pPicture}};
  for (const auto& m : media) {
    CQelParameter* group = layer.QueryParameter(m.group);
    ASSERT_NE(group, nullptr) << m.group;
    ASSERT_EQ(group->GetValueNum(), 1);
    EXPECT_EQ(group->GetVariable(0), m.value);
    EXPECT_STREQ(m.value->GetPropertyName(), "");
    EXPECT_EQ(m.value->GetVariableType(), 0);
    EXPECT_EQ(m.value->GetVariableSubType(), m.subKind);
    EXPECT_EQ(m.value->GetData(0), -1);
    EXPECT_EQ(m.value->GetData(1), -1);
  }
}

TEST(TextureLayer, ActionStatusFollowsTheTypeOfTheOutputOnly) {
  CVym_Texture_Render layer;
  EXPECT_EQ(layer.GetActionStatus(), 0);  // before its values exist
  layer.SetProperty(nullptr);
  const BYTE want[4] = {0, 2, 0, 0};  // "合成回転(Picture)" spins to the sound but says nothing
  for (BYTE type = 0; type < 4; ++type) {
    // Position 1 is held at the spinning type throughout. If position 1 counted, types 0, 2 and 3
    // would also report 2, so only position 0's type decides the status.
    layer.m_pType->SetValue(0, type);
    layer.m_pType->SetValue(1, 1);
    EXPECT_EQ(layer.GetActionStatus(), want[type]) << int(type);
  }
}

TEST(TextureLayer, SpinAxesComeFromTheProcessGenerator) {
  // Seeds the process generator and takes 30 values mapped to -5..5 by rand * 10 / 32767 - 5 (0
  // gives -5, 32767 gives 5). Reseeding before the effect is built makes its constructor draw the
  // same values: x, y, z of the five axes of position 0, then those of position 1.
  win::srand(4321);
  std::vector<float> parts;
  for (int i = 0; i < 30; ++i) parts.push_back(static_cast<float>(win::rand()) * 10.0f / 32767.0f - 5.0f);
  win::srand(4321);
  CTextureSpinEffect spin;
  int k = 0;
  for (int pos = 0; pos < 2; ++pos)
    for (int i = 0; i < 5; ++i) {
      const D3DXVECTOR3& axis = spin.m_vAxis[pos][i];
      EXPECT_EQ(axis.x, parts[k++]) << pos << "," << i;
      EXPECT_EQ(axis.y, parts[k++]) << pos << "," << i;
      EXPECT_EQ(axis.z, parts[k++]) << pos << "," << i;
      EXPECT_LE(std::abs(axis.x), 5.0f);
    }
  // Both angles start at zero.
  EXPECT_EQ(spin.m_fAngle[0], 0.0f);
  EXPECT_EQ(spin.m_fAngle[1], 0.0f);
}

TEST_F(TextureFrames, EmptySlotsDrawNothingAndTouchNoState) {
  const struct {
    BYTE type;
    int texture, picture;
  } cases[] = {{0, -1, 4}, {0, 5, 4}, {1, 25, 4}, {2, 3, -1}, {3, 3, 6}, {2, 3, 1000}};
  for (const auto& c : cases) {
    layer.m_pType->SetValue(0, c.type);
    layer.m_pTexture->SetData(0, c.texture);
    layer.m_pPicture->SetData(0, c.picture);
    // Counts are taken before each frame, so every case is checked on its own.
    const int calls = device.stateCalls;
    const std::size_t constants = device.constantWrites.size();
    Frame(0);
    EXPECT_EQ(device.stateCalls, calls) << int(c.type) << " " << c.texture << " " << c.picture;
    EXPECT_EQ(device.constantWrites.size(), constants);
    EXPECT_TRUE(device.draws.empty());
    // No texture is recorded for the position when its slot is empty.
    EXPECT_EQ(layer.m_pCurrentTexture[0], nullptr);
  }
}

TEST_F(TextureFrames, StillImageFillsTheView) {
  // Only position 0, the one rendered, gets the brightness 0.8.
  layer.m_pBrightness->SetValue(0, 0.8f);
  Frame(0);
  ASSERT_EQ(device.draws.size(), 1u);
  const testsupport::DrawRecord& draw = device.draws[0];
  // Two triangles over four shared vertices.
  EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(draw.numVertices, 4u);
  EXPECT_EQ(draw.primCount, 2u);
  EXPECT_EQ(device.streamStride, 20u);
  EXPECT_EQ(device.streamVB, vb->m_pVB);
  const Vertex* quad = Quad();
  // v is 1 at the bottom and 0 at the top, so the image stands upright.
  const float corners[4][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, -1, 1, 1}, {1, 1, 1, 0}};  // x, y, u, v
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(quad[i].p, D3DXVECTOR3(corners[i][0], corners[i][1], 0)) << i;
    EXPECT_EQ(quad[i].tu, corners[i][2]) << i;
    EXPECT_EQ(quad[i].tv, corners[i][3]) << i;
  }

  const StateDevice::Snapshot& at = device.atDraw[0];
  D3DXMATRIXA16 world;
  // At distance 5 with a 30 degree field, the half-height in view is 5 * tan 15 degrees, about
  // 1.34. A y scale of 1.35 slightly overfills it, and 1.35 * 4/3 = 1.8 fills the width.
  D3DXMatrixScaling(&world, 1.8f, 1.35f, 1.0f);
  EXPECT_TRUE(SameTransform(at.constants, world, View({0, 0, -5}), Projection()));
  // Floats 100 to 103 are register 25, the tint: brightness 0.8 gives red and blue of 0.8 and an
  // alpha of 0.
  const float color[4] = {at.constants[100], at.constants[101], at.constants[102], at.constants[103]};
  EXPECT_FLOAT_EQ(color[0], 0.8f);
  EXPECT_FLOAT_EQ(color[2], 0.8f);
  EXPECT_EQ(color[3], 0.0f);
  // Handle 11 shows the quad uses the first registered shader name.
  EXPECT_EQ(at.vertexShader, kFlatHandle);
  EXPECT_EQ(at.texture, &image);
  // The still type with blend index 0 adds the image ONE to ONE over the scene, with no depth test
  // and no culling.
  const struct {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } states[] = {{D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ONE},
                {D3DRS_ZENABLE, 0},          {D3DRS_CULLMODE, D3DCULL_NONE}, {D3DRS_BLENDOP, D3DBLENDOP_ADD}};
  for (const auto& s : states) EXPECT_EQ(at.render.at(s.state), s.value) << s.state;
  // Stage 0 multiplies the texture by the diffuse tint, wraps both axes and filters linearly.
  const struct {
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
  } stage[] = {{D3DTSS_ADDRESSU, D3DTADDRESS_WRAP}, {D3DTSS_ADDRESSV, D3DTADDRESS_WRAP},
               {D3DTSS_COLORARG1, D3DTA_TEXTURE},   {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
               {D3DTSS_COLOROP, D3DTOP_MODULATE},   {D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
               {D3DTSS_MINFILTER, D3DTEXF_LINEAR}};
  for (const auto& s : stage) EXPECT_EQ(at.stage.at({0, s.type}), s.value) << s.type;
  EXPECT_EQ(device.pixelShader, 0u);

  // what the layer leaves behind
  EXPECT_EQ(device.Render(D3DRS_BLENDOP), static_cast<DWORD>(D3DBLENDOP_ADD));
  // After the frame, culling, blending and depth are put back and the texture is unbound.
  EXPECT_EQ(device.Render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  EXPECT_EQ(device.Render(D3DRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(device.Render(D3DRS_ZENABLE), 1u);
  EXPECT_EQ(device.now.texture, nullptr);
  // The layer still records which texture position 0 showed, even though the device no longer has
  // it bound.
  EXPECT_EQ(layer.m_pCurrentTexture[0], &image);
}

TEST_F(TextureFrames, PictureIsMappedByItsShareOfTheSharedTexture) {
  // Position 1 gets type 2, the still picture; only position 1 is rendered.
  layer.m_pType->SetValue(1, 2);
  Frame(1);
  ASSERT_EQ(device.atDraw.size(), 1u);
  // Picture slots are drawn from one texture owned by the manager, not from a texture of their
  // own.
  IDirect3DTexture8* shared = textures->GetPictureTexture();
  EXPECT_EQ(device.atDraw[0].texture, shared);
  // 128 / 256 = 0.5 and 64 / 256 = 0.25, the picture's share of a 256 x 256 shared texture. The
  // row stride of 256 in the pixel checks below matches.
  EXPECT_EQ(layer.m_pEffect[0]->m_fUExtent[1], 0.5f);
  EXPECT_EQ(layer.m_pEffect[0]->m_fVExtent[1], 0.25f);
  EXPECT_EQ(Quad()[2].tu, 0.5f);   // lower right
  EXPECT_EQ(Quad()[2].tv, 0.25f);
  EXPECT_EQ(Quad()[1].tv, 0.0f);   // upper left: the picture's top row
  // the picture was uploaded into the top-left corner
  const auto* pixels = static_cast<FakeTexture*>(shared)->pixels.data();
  EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(pixels[63 * 256 + 127] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(pixels[64 * 256], 0u);

  // a texture type on the same pos shows the whole texture again
  layer.m_pType->SetValue(1, 0);
  // Type 0 on the same position brings the extent back to the whole texture and rebinds slot 3's
  // image.
  Frame(1);
  EXPECT_EQ(layer.m_pEffect[0]->m_fUExtent[1], 1.0f);
  EXPECT_EQ(device.atDraw.back().texture, &image);
}

TEST_F(TextureFrames, LiveSlotsGiveThePreviewTheOutputTexture) {
  FakeTexture output(8, 8, D3DFMT_A8R8G8B8), preview(8, 8, D3DFMT_A8R8G8B8);
  // The engine's value carries the output texture in data 0 and the preview texture in data 1.
  // Registering it as slot 23 makes the manager read it live.
  CQel_PlugInCommValue* live = engine->QueryPlugInCommunication("NOWTIMETEXTURE");
  ASSERT_NE(live, nullptr);
  live->SetData(0, engine->TextureToCommData(&output));
  live->SetData(1, engine->TextureToCommData(&preview));
  ASSERT_EQ(textures->RegisterTexture(23, live), 0);
  // Only the preview position uses slot 23. The draw must still bind the output texture, not the
  // preview.
  layer.m_pTexture->SetData(1, 23);
  Frame(1);
  ASSERT_EQ(device.atDraw.size(), 1u);
  EXPECT_EQ(device.atDraw[0].texture, &output);
  textures->InvalidateDeviceObjects(&device);  // lets go of the live slot before the textures go
}

TEST_F(TextureFrames, FiveCopiesSpinWithTheTempoTintedByTheSound) {
  // The sound bins read for the tint are 96 for red, 224 for green and 384 for blue. Each becomes
  // (0.4 * level + 0.1) times a factor of 1.5 that goes with the brightness 0.75. For example, red
  // is (0.2 + 0.1) * 1.5 = 0.45.
  engine->SetBPM(120);
  float* s = engine->GetSoundFFTLevel();
  s[96] = 0.5f;
  s[224] = 1.0f;
  s[384] = 0.25f;
  layer.m_pType->SetValue(0, 1);
  layer.m_pType->SetValue(1, 1);
  Frame(1, 0.0f, 0.0f);  // takes the type change of pos 1, which restarts both spins
  // Clears the records so the draws of the next frame start at index 0.
  device.draws.clear();
  device.atDraw.clear();
  layer.m_pBrightness->SetValue(0, 0.75f);
  const float time = 2.0f;
  Frame(0, time, 0.25f);  // 120 BPM: 4 rad/s
  // 0.25 s at 4 rad/s gives the angle 1.
  EXPECT_FLOAT_EQ(Spin().m_fAngle[0], 1.0f);
  EXPECT_EQ(Spin().m_fTempo, 120.0f);
  ASSERT_EQ(device.draws.size(), 5u);
  // At time 2 the eye sits at (sin 0.8, sin 1.0, -1).
  const D3DXMATRIXA16 view = View({std::sin(0.4f * time), std::sin(0.5f * time), -1});
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(device.draws[i].startIndex, device.draws[0].startIndex);  // one quad for all five
    D3DXMATRIXA16 world;
    // With the angle at 1, copy i turns i + 1 radians around its own axis from position 0's set.
    // For example, copy 2 turns 3 radians.
    D3DXMatrixRotationAxis(&world, &Spin().m_vAxis[0][i], static_cast<float>(i) + 1.0f);
    EXPECT_TRUE(SameTransform(device.atDraw[i].constants, world, view, Projection())) << "copy " << i;
  }
  const std::vector<float>& c = device.atDraw[0].constants;
  EXPECT_FLOAT_EQ(c[100], (0.4f * 0.5f + 0.1f) * 1.5f);
  EXPECT_FLOAT_EQ(c[101], (0.3f * 1.0f + 0.1f) * 1.5f);
  EXPECT_FLOAT_EQ(c[102], (0.4f * 0.25f + 0.1f) * 1.5f);
  // Alpha is 1 for the spinning type, where the still test saw 0.
  EXPECT_EQ(c[103], 1.0f);

  // the spin of pos 1 is its own
  Frame(1, time, 0.5f);
  // 0.5 s at 4 rad/s gives position 1 its own 2 radians, while position 0 keeps 1.
  EXPECT_FLOAT_EQ(Spin().m_fAngle[1], 2.0f);
  EXPECT_FLOAT_EQ(Spin().m_fAngle[0], 1.0f);
}

TEST_F(TextureFrames, TypeChangeOnThePreviewRestartsBothSpins) {
  layer.m_pType->SetValue(0, 1);
  layer.m_pType->SetValue(1, 1);
  engine->SetBPM(60);
  // Three frames on each position at 60 BPM move the spin away from zero and settle any pending
  // change flags.
  for (int i = 0; i < 3; ++i) {
    Frame(0);
    Frame(1);
  }
  EXPECT_GT(Spin().m_fAngle[0], 0.0f);
  EXPECT_FALSE(layer.m_pType->IsChange(1));
  // A new type on position 1 marks a change. The next frame takes it and restarts both positions'
  // spins. Elapsed 0 keeps the angles at zero after the reset.
  layer.m_pType->SetValue(1, 3);
  ASSERT_TRUE(layer.m_pType->IsChange(1));
  Frame(1, 0.0f, 0.0f);
  EXPECT_FALSE(layer.m_pType->IsChange(1));
  EXPECT_EQ(Spin().m_fAngle[0], 0.0f);
  EXPECT_EQ(Spin().m_fAngle[1], 0.0f);
  // a change to a still type resets the still motion, which keeps nothing: the spin runs on
  Frame(0);
  const float angle = Spin().m_fAngle[0];
  layer.m_pType->SetValue(0, 0);
  Frame(0);
  EXPECT_EQ(Spin().m_fAngle[0], angle);
}

TEST_F(TextureFrames, BlendOperationFromItsIndexEvenWithoutTheCapability) {
  // With no blend-op capability, the restore marks the blend value unavailable.
  device.miscCaps = 0;
  ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
  EXPECT_FALSE(layer.m_pBlend->IsAvailable());
  // The new restore replaced the buffers, so they are pointed at the base's again.
  for (CTextureEffect* effect : layer.m_pEffect) {
    effect->m_pDynamicVB = vb.get();
    effect->m_pDynamicIB = ib.get();
  }
  const DWORD want[] = {D3DBLENDOP_ADD, D3DBLENDOP_SUBTRACT, D3DBLENDOP_REVSUBTRACT, D3DBLENDOP_MIN, D3DBLENDOP_MAX,
                        D3DBLENDOP_ADD /* an index beyond the list, from a stored record */};
  for (BYTE index = 0; index < 6; ++index) {
    // Writes the index directly, to reach an index past the list. Index 5 falls back to ADD.
    layer.m_pBlend->m_bySelected[0] = index;
    Frame(0);
    EXPECT_EQ(device.atDraw.back().render.at(D3DRS_BLENDOP), want[index]) << int(index);
    // Whatever operation was drawn, ADD is put back after the frame.
    EXPECT_EQ(device.Render(D3DRS_BLENDOP), static_cast<DWORD>(D3DBLENDOP_ADD));
  }
  // a device with the capability leaves the value as it is
  CVym_Texture_Render other;
  other.SetRenderEngine(engine.get());
  other.SetProperty(nullptr);
  device.miscCaps = D3DPMISCCAPS_BLENDOP;
  ASSERT_EQ(other.RestoreDeviceObjects(&device), 0);
  EXPECT_TRUE(other.m_pBlend->IsAvailable());
}

TEST_F(TextureFrames, DeviceStepsKeepTheShowSafe) {
  // a failed shader query fails the restore with its result
  soundtest::TempDir otherDir;
  // An engine with no shader names registered.
  CQelRenderEngine bare(otherDir.path().c_str(), "MSG");
  ASSERT_EQ(bare.Initilization(nullptr), 0);
  CVym_Texture_Render lonely;
  lonely.SetRenderEngine(&bare);
  lonely.SetProperty(nullptr);
  EXPECT_LT(lonely.RestoreDeviceObjects(&device), 0);
  bare.RegisterVertexShaderHandle(kFlatBillboard, 1);
  EXPECT_LT(lonely.RestoreDeviceObjects(&device), 0);

  // after a device loss the layer holds none of the engine's buffers and draws nothing
  Frame(0);
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(layer.InvalidateDeviceObjects(&device), 0);
  EXPECT_EQ(layer.m_pEffect[0]->m_pDynamicVB, nullptr);
  // Invalidating marks the type changed on position 0 and drops the effects' buffers, so the next
  // frame draws nothing.
  EXPECT_TRUE(layer.m_pType->IsChange(0));
  Frame(0);
  EXPECT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(device.Render(D3DRS_ZENABLE), 1u);  // states are still put back
}

}  // namespace
