// The bump-mapped model layer: its values, the specular lookup texture, the media it needs, the
// states and constants of its shader pair, the vertices with their tangent basis and the turn,
// on a recording device with models written on the spot.
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "DX8w52PrimObj_Mesh.h"
#include "Qel3DModelManager.h"
#include "QelParameter.h"
#include "QelTextureManager.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Qel_VectorValue.h"
#include "Vym_Bump3DModel_Drawer.h"
#include "Vym_Bump3DModel_Render.h"
#include "layer_device.h"
#include "qmx_file.h"

namespace {

using Layer = CVym_Bump3DModel_Render;

// Names under which the test fixture registers the shader handles with the engine; the layer's
// restore looks its shaders up by these names.
const char* const kVertexShaderName = "C1D5EA13-4005-404a-9372-778511B7587C";
const char* const kPixelShaderName = "47B7FCA8-6E13-4b23-91A8-6C6440CF3CC9";
// Handles registered under those names; the tests compare the layer's chosen vertex and pixel
// shader against them.
constexpr DWORD kVertexShader = 61, kPixelShader = 62;

TEST(BumpModelLayer, ValuesOfTheShapeAndMediaGroups) {
  Layer layer;
  EXPECT_EQ(layer.GetActionStatus(), 0);
  // A null property leaves the action status at 0, the same as a freshly built layer.
  layer.SetProperty(nullptr);
  EXPECT_EQ(layer.GetActionStatus(), 0);
  CQelParameter* shape = layer.QueryParameter("Shape");
  ASSERT_NE(shape, nullptr);
  const struct {
    const char* name;
    BYTE kind;
  } values[] = {{"回転速度", 1}, {"回転軸", 5}, {"視点", 5}, {"注視点", 5}, {"光源方向", 5}};
  ASSERT_EQ(shape->GetValueNum(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(shape->GetVariable(i)->GetPropertyName(), values[i].name);
    EXPECT_EQ(shape->GetVariable(i)->GetVariableType(), values[i].kind) << values[i].name;
  }
  // Both pos start with the same defaults.
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer.m_pSpeed->GetValue(pos), 0.5f);
    EXPECT_EQ(layer.m_pAxis->GetValue(pos), D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(layer.m_pEye->GetValue(pos), D3DXVECTOR3(0, 0.1f, -2.0f));
    EXPECT_EQ(layer.m_pLookAt->GetValue(pos), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(layer.m_pLight->GetValue(pos), D3DXVECTOR3(0, 0, 1));
  }
  const struct {
    const char* group;
    CQel_PlugInCommValue* value;
    BYTE subKind;
  } media[] = {{"COMMONTEXTURE", layer.m_pTexture, 5}, {"COMMONBUMP", layer.m_pBump, 7},
               {"COMMON3DMODEL", layer.m_pModel, 2}};
  for (const auto& m : media) {
    CQelParameter* group = layer.QueryParameter(m.group);
    ASSERT_NE(group, nullptr) << m.group;
    ASSERT_EQ(group->GetValueNum(), 1);
    EXPECT_EQ(group->GetVariable(0), m.value);
    EXPECT_STREQ(m.value->GetPropertyName(), "");
    EXPECT_EQ(m.value->GetVariableType(), 0);
    EXPECT_EQ(m.value->GetVariableSubType(), m.subKind) << m.group;
  }
}

// Records every stage's texture and the pixel-shader constants besides what the layer device
// keeps.
class BumpDevice : public layertest::StateDevice {
 public:
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
    // Stages 4 and up go to the base device but are not recorded here.
    if (stage < 4) stages[stage] = texture;
    return StateDevice::SetTexture(stage, texture);
  }
  HRESULT SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) override {
    // The array holds 8 registers of 4 floats, so a write past register 7 is refused; for example
    // register 2 with count 1 fills floats 8 to 11.
    if (reg + count > 8) return D3DERR_INVALIDCALL;
    std::memcpy(&pixelConstants[reg * 4], data, count * 16);
    return D3D_OK;
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primCount) override {
    // Takes a snapshot per draw, because the layer clears the stages again once it has drawn.
    stagesAtDraw.push_back(stages);
    pixelShaderAtDraw.push_back(pixelShader);
    return StateDevice::DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, primCount);
  }
  std::array<IDirect3DBaseTexture8*, 4> stages{};
  std::vector<std::array<IDirect3DBaseTexture8*, 4>> stagesAtDraw;
  std::vector<DWORD> pixelShaderAtDraw;
  std::array<float, 32> pixelConstants{};
};

TEST(BumpModelLayer, SpecularLookupIsBrightOnlyNearTheTopOfVAndItsAlphaIsU) {
  BumpDevice device;
  Layer layer;
  ASSERT_EQ(layer.InitDeviceObjects(&device), 0);
  auto* map = static_cast<layertest::FakeTexture*>(layer.m_pSpecularMap);
  ASSERT_NE(map, nullptr);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(map->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 64u);
  EXPECT_EQ(desc.Height, 64u);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  // Row-major lookup into the 64-wide map: y picks the row and x the column.
  auto at = [&](int x, int y) { return map->pixels[static_cast<std::size_t>(y) * 64 + x]; };
  // the last row: 0.992^200 = 0.21; grey, the same in red, green and blue
  const DWORD last = at(10, 63);
  // 0.21 × 255 is about 53; the tolerance of 2 allows for rounding in the map's build.
  EXPECT_NEAR(static_cast<int>(last & 0xFF), 53, 2);
  EXPECT_EQ((last >> 8) & 0xFF, last & 0xFF);
  EXPECT_EQ((last >> 16) & 0xFF, last & 0xFF);
  // black below v = 0.96, whatever u
  for (int y : {0, 20, 40, 58})
    for (int x : {0, 32, 63}) EXPECT_EQ(at(x, y) & 0xFFFFFF, 0u) << x << "," << y;
  // alpha from near 0 at the left to near 1 at the right, growing
  EXPECT_LE(at(0, 30) >> 24, 3u);
  EXPECT_GE(at(63, 30) >> 24, 252u);
  // Strictly rising across all 64 columns, so alpha gains at least 1 in each step.
  for (int x = 1; x < 64; ++x) EXPECT_GT(at(x, 30) >> 24, at(x - 1, 30) >> 24);
  // made anew rather than leaked; released with the device objects
  map->AddRef();
  ASSERT_EQ(layer.InitDeviceObjects(&device), 0);
  EXPECT_EQ(map->Release(), 0u) << "the first map was given up";
  ASSERT_EQ(layer.DeleteDeviceObjects(&device), 0);
  // Deleting device objects also clears the pointer, so a later init does not release it twice.
  EXPECT_EQ(layer.m_pSpecularMap, nullptr);
}

// Slot 0 of models, bump maps and textures filled; the layer shows them on both pos.
class BumpFrames : public layertest::EngineWithoutDevice {
 protected:
  void SetUp() override {
    // Model slot 0 gets a whole box and slot 1 a box split into ranges, for the range test.
    StartEngine(56);
    models = engine->Get3DModelManager();
    textures = engine->GetTextureManager();
    ASSERT_TRUE(modeltest::Box(0, true).Write(Path("box.qmx")));
    ASSERT_TRUE(modeltest::Box(2, false).Write(Path("split.qmx")));
    ASSERT_EQ(models->Register3DModel(0, Path("box.qmx").c_str()), 0);
    ASSERT_EQ(models->Register3DModel(1, Path("split.qmx").c_str()), 0);
    ASSERT_EQ(textures->RegisterBump(0, NewTexture()), 0);
    ASSERT_EQ(textures->RegisterTexture(0, D3DPOOL_MANAGED, NewTexture()), 0);
    // Shaders are registered before init and restore, because restore fails without the vertex
    // shader handle.
    ASSERT_EQ(engine->RegisterVertexShaderHandle(kVertexShaderName, kVertexShader), 0);
    ASSERT_EQ(engine->RegisterPixelShaderHandle(kPixelShaderName, kPixelShader), 0);
    layer.SetRenderEngine(engine.get());
    layer.SetProperty(nullptr);
    ASSERT_EQ(layer.InitDeviceObjects(&device), 0);
    Restore();
    // Every media value points at slot 0 on both pos, set only after restore has run.
    for (int pos = 0; pos < 2; ++pos)
      for (CQel_PlugInCommValue* v : {layer.m_pModel, layer.m_pBump, layer.m_pTexture}) v->SetData(pos, 0);
  }
  void TearDown() override {
    layer.DeleteDeviceObjects(&device);
    EngineWithoutDevice::TearDown();
  }
  IDirect3DTexture8* NewTexture() {
    IDirect3DTexture8* t = nullptr;
    device.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
    return t;
  }
  // The layer's device objects, with the test's buffers in place of the engine's.
  void Restore() {
    ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
    // Layer and drawer get the same test buffers, so what is drawn can be read back from the fake
    // index buffer; this must follow RestoreDeviceObjects, which fills these pointers itself.
    layer.m_pDynamicVB = layer.m_pDrawer->m_pDynamicVB = vb.get();
    layer.m_pDynamicIB = layer.m_pDrawer->m_pDynamicIB = ib.get();
  }
  // Time is fixed at 1.0; only the elapsed time drives the turn.
  void Frame(int pos, float elapsed = 0.05f) { ASSERT_EQ(layer.Render(pos, &device, nullptr, 1.0f, elapsed), 0); }
  std::string Path(const char* name) const { return dir.path() + "/" + name; }
  IDirect3DTexture8* Bump(int slot) {
    IDirect3DTexture8* t = nullptr;
    // t stays null when the slot holds no bump map, so callers can compare against nullptr.
    textures->QueryBump(slot, t);
    return t;
  }
  IDirect3DTexture8* Texture(int slot) {
    IDirect3DTexture8* t = nullptr;
    textures->QueryTexture(slot, t, 0);
    return t;
  }

  CQel3DModelManager* models = nullptr;
  CQelTextureManager* textures = nullptr;
  BumpDevice device;
  Layer layer;
};

TEST_F(BumpFrames, NothingDrawnOrTurnedWithoutAllThreeMedia) {
  const struct {
    int model, bump, texture;
  } cases[] = {{5, 0, 0}, {0, 5, 0}, {0, 0, 5}, {-1, 0, 0}, {0, 25, 0}, {0, 0, 1000}};
  for (const auto& c : cases) {
    layer.m_pModel->SetData(0, c.model);
    layer.m_pBump->SetData(0, c.bump);
    layer.m_pTexture->SetData(0, c.texture);
    device.stateCalls = 0;
    Frame(0);
    EXPECT_TRUE(device.draws.empty()) << c.model << " " << c.bump << " " << c.texture;
    // Missing media must stop the layer before it sets any state, turns the model or consumes the
    // change flags.
    EXPECT_EQ(device.stateCalls, 0);
    EXPECT_EQ(layer.m_fAngle[0], 0.0f);
    EXPECT_FALSE(layer.m_pBump->IsChange(0));
    EXPECT_FALSE(layer.m_pTexture->IsChange(0));
  }
}

TEST_F(BumpFrames, ShaderPairTexturesAndConstantsOfTheDraw) {
  // The light (0,3,4) has length 5, so c15 should read (0, 0.6, 0.8).
  layer.m_pLight->SetValue(0, D3DXVECTOR3(0, 3, 4));
  layer.m_pEye->SetValue(0, D3DXVECTOR3(1, 2, -5));
  Frame(0);
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(device.draws[0].type, D3DPT_TRIANGLELIST);
  // The box has 24 vertices and 12 triangles.
  EXPECT_EQ(device.draws[0].numVertices, 24u);
  EXPECT_EQ(device.draws[0].primCount, 12u);
  const auto& at = device.atDraw[0];
  EXPECT_EQ(at.vertexShader, kVertexShader);
  EXPECT_EQ(device.pixelShaderAtDraw[0], kPixelShader);
  // Stage 1 stays empty; the specular map sits on stage 2, clamped rather than wrapped below so
  // its edges do not bleed.
  const std::array<IDirect3DBaseTexture8*, 4> stages = {Bump(0), nullptr, layer.m_pSpecularMap, Texture(0)};
  EXPECT_EQ(device.stagesAtDraw[0], stages);
  for (DWORD s = 0; s < 4; ++s) {
    const DWORD address = s == 2 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
    EXPECT_EQ((at.stage.at({s, D3DTSS_ADDRESSU})), address) << s;
    EXPECT_EQ((at.stage.at({s, D3DTSS_ADDRESSV})), address) << s;
    EXPECT_EQ((at.stage.at({s, D3DTSS_MAGFILTER})), DWORD(D3DTEXF_LINEAR)) << s;
    EXPECT_EQ((at.stage.at({s, D3DTSS_MINFILTER})), DWORD(D3DTEXF_LINEAR)) << s;
  }
  EXPECT_EQ(at.render.count(D3DRS_CULLMODE), 0u) << "a culled model keeps the cull mode as it is";
  // Pixel constant c2 holds 100 in all four lanes.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(device.pixelConstants[2 * 4 + k], 100.0f);
  // c15: the light direction as given, normalised; c21: the eye from the view
  EXPECT_NEAR(device.C(15)[0], 0.0f, 1e-6f);
  EXPECT_NEAR(device.C(15)[1], 0.6f, 1e-6f);
  EXPECT_NEAR(device.C(15)[2], 0.8f, 1e-6f);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(device.C(21)[k], (std::array<float, 3>{1, 2, -5})[k], 1e-4f);
  // c3-c6: world (turned by 0.05 about z) x view x projection of a quarter-turn field of view
  D3DXMATRIXA16 world, view, projection, wvp;
  const D3DXVECTOR3 axis(0, 0, 1), eye(1, 2, -5), target(0, 0, 0), up(0, 1, 0);
  D3DXMatrixRotationAxis(&world, &axis, 0.05f);
  D3DXMatrixLookAtLH(&view, &eye, &target, &up);
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 4.0f / 3.0f, 0.1f, 100.0f);
  D3DXMatrixMultiply(&wvp, &world, &view);
  D3DXMatrixMultiply(&wvp, &wvp, &projection);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) {
      // Each of c3-c6 holds a column of the world-view-projection, so the matrix is sent
      // transposed, while c11-c14 hold the world matrix row by row.
      EXPECT_NEAR(at.constants[(3 + r) * 4 + k], wvp(k, r), 1e-5f) << "c" << 3 + r;
      EXPECT_NEAR(at.constants[(11 + r) * 4 + k], world(r, k), 1e-6f) << "c" << 11 + r;
    }
  // afterwards: no pixel shader, no textures, clamped
  EXPECT_EQ(device.pixelShader, 0u);
  const std::array<IDirect3DBaseTexture8*, 4> none{};
  EXPECT_EQ(device.stages, none);
  for (DWORD s = 0; s < 4; ++s) {
    EXPECT_EQ((device.now.stage.at({s, D3DTSS_ADDRESSU})), DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ((device.now.stage.at({s, D3DTSS_ADDRESSV})), DWORD(D3DTADDRESS_CLAMP));
  }
}

TEST_F(BumpFrames, VerticesCarryTheModelsTangentBasis) {
  Frame(0);
  ASSERT_EQ(device.draws.size(), 1u);
  // Each bump vertex is 56 bytes, and the drawn ones must match the model's byte for byte.
  EXPECT_EQ(device.streamStride, 56u);
  CDX8w52PrimObj_Mesh* mesh = nullptr;
  models->Query3DModel(0, mesh);
  ASSERT_NE(mesh, nullptr);
  const auto* drawn = Drawn<CDX8w52PrimObjectBumpVertex>();
  for (DWORD i = 0; i < mesh->m_dwNumVertices; ++i) {
    EXPECT_EQ(std::memcmp(&drawn[i], &mesh->m_pVertices[i], 56), 0) << i;
    EXPECT_NEAR(D3DXVec3Length(&drawn[i].s), 1.0f, 1e-4f) << "a unit tangent, not the zeros of kind 4";
  }
  const auto* fakeIB = static_cast<testsupport::FakeIB*>(ib->m_pIB);
  // The indices are WORDs, read from the draw's start index in the fake buffer, 2 bytes each.
  const auto* indices = reinterpret_cast<const WORD*>(fakeIB->bytes.data()) + device.draws[0].startIndex;
  EXPECT_EQ(std::memcmp(indices, mesh->m_pIndices, mesh->m_dwNumIndices * 2), 0);
}

TEST_F(BumpFrames, RangesDrawnOneByOneWithoutCullingWhenTheModelSaysSo) {
  // Slot 1 holds the split model, with one range of 8 vertices and 12 indices and one of 16
  // vertices and 24 indices.
  layer.m_pModel->SetData(0, 1);
  Frame(0);
  ASSERT_EQ(device.draws.size(), 2u);
  const DWORD start = device.draws[0].startIndex;
  EXPECT_EQ(device.draws[0].minIndex, 0u);
  EXPECT_EQ(device.draws[0].numVertices, 8u);
  EXPECT_EQ(device.draws[0].primCount, 4u);
  EXPECT_EQ(device.draws[1].minIndex, 8u);
  EXPECT_EQ(device.draws[1].numVertices, 16u);
  // The second range begins just after the first range's 12 indices.
  EXPECT_EQ(device.draws[1].startIndex, start + 12);
  EXPECT_EQ(device.draws[1].primCount, 8u);
  for (const auto& at : device.atDraw) EXPECT_EQ(at.render.at(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
  // Culling is switched off only for the draws and set back to counter-clockwise after them.
  EXPECT_EQ(device.Render(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
}

TEST_F(BumpFrames, TurnsOneRadianASecondAtTheDefaultSpeed) {
  // 20 frames of 0.05 s make one second; at the default speed of 0.5 the angle reaches 1.0 rad, so
  // the angle grows by twice the speed times the elapsed time.
  for (int i = 0; i < 20; ++i) Frame(0, 0.05f);
  EXPECT_NEAR(layer.m_fAngle[0], 1.0f, 1e-5f);
  EXPECT_EQ(layer.m_fAngle[1], 0.0f) << "each pos turns on its own";
  // Showing the layer again on a pos sets that pos's angle back to 0.
  layer.OnShow(0);
  EXPECT_EQ(layer.m_fAngle[0], 0.0f);
  layer.m_pSpeed->SetValue(1, 0.0f);
  // Speed 0 keeps the angle at 0 however long the frame.
  Frame(1, 0.5f);
  EXPECT_EQ(layer.m_fAngle[1], 0.0f);
}

// The operator loads other media into the slots while the layer shows them: the old ones are
// freed, and the layer draws the new ones instead of a freed texture.
TEST_F(BumpFrames, MediaLoadedAgainAreDrawnAnew) {
  Frame(0);
  ASSERT_EQ(device.draws.size(), 1u);
  // Registering again into slot 0 replaces the media; the stages are then compared with what the
  // slots hold now, not with the old pointers.
  ASSERT_EQ(textures->RegisterBump(0, NewTexture()), 0);
  ASSERT_EQ(textures->RegisterTexture(0, D3DPOOL_MANAGED, NewTexture()), 0);
  ASSERT_EQ(models->Register3DModel(0, Path("split.qmx").c_str()), 0);
  device.draws.clear();
  device.stagesAtDraw.clear();
  Frame(0);
  ASSERT_EQ(device.draws.size(), 2u);
  EXPECT_EQ(device.stagesAtDraw[0][0], Bump(0));
  EXPECT_EQ(device.stagesAtDraw[0][3], Texture(0));
  // an emptied bump slot stops the drawing
  ASSERT_EQ(textures->DeleteDeviceObjects(&device), 0);
  device.draws.clear();
  Frame(0);
  EXPECT_TRUE(device.draws.empty());
  EXPECT_EQ(layer.m_pBumpTex[0], nullptr);
}

TEST_F(BumpFrames, DeviceResetForgetsTheBuffersAndStartsAgain) {
  Frame(0);
  // A turned angle on pos 1 shows that the reset clears every pos, not just the drawn one.
  layer.m_fAngle[1] = 2.0f;
  ASSERT_EQ(layer.InvalidateDeviceObjects(&device), 0);
  EXPECT_EQ(layer.m_pDynamicVB, nullptr);
  EXPECT_EQ(layer.m_pDrawer->m_pDynamicVB, nullptr);
  EXPECT_EQ(layer.m_pDrawer->m_pDynamicIB, nullptr);
  for (int pos = 0; pos < 2; ++pos) {
    // Invalidation marks the media as changed, so the next frame after restore fetches them again.
    EXPECT_TRUE(layer.m_pModel->IsChange(pos));
    EXPECT_TRUE(layer.m_pBump->IsChange(pos));
  }
  device.draws.clear();
  Frame(0);
  EXPECT_TRUE(device.draws.empty()) << "no buffers between the two steps";
  Restore();
  EXPECT_EQ(layer.m_fAngle[0], 0.0f);
  EXPECT_EQ(layer.m_fAngle[1], 0.0f);
  EXPECT_EQ(layer.m_pDrawer->m_pMesh[0], nullptr);
  EXPECT_EQ(layer.m_pTex[0], nullptr);
  // Handles taken from the engine's registry are reused, so no shader is created on the device.
  EXPECT_TRUE(device.shaders.empty()) << "registered shaders are not made again";
  Frame(0);
  EXPECT_EQ(device.draws.size(), 1u);
  EXPECT_FALSE(layer.m_pBump->IsChange(0));
}

TEST_F(BumpFrames, ModelTooLargeForTheBufferDrawsNothing) {
  // Room for only 10 of the box's 24 vertices at 56 bytes each.
  DX8DynamicVB small(&device, 0, 10 * 56);
  layer.m_pDrawer->m_pDynamicVB = &small;
  Frame(0);
  EXPECT_TRUE(device.draws.empty());
  // No buffer may be left locked after the refused draw.
  EXPECT_FALSE(small.m_bLocked);
  EXPECT_FALSE(ib->m_bLocked);
  EXPECT_EQ(device.pixelShader, 0u) << "the states are put back all the same";
}

// Outside a loaded library there is no shader resource: the vertex shader's absence fails the
// restore, the pixel shader's does not.
TEST(BumpModelLayer, RestoreFailsWithoutTheVertexShaderButNotWithoutThePixelShader) {
  soundtest::TempDir dir;
  // The fake capture backend is installed before the engine is built and removed only after the
  // block has destroyed the engine.
  DSoundSetCaptureBackend(std::make_shared<CDSoundFakeCaptureBackend>(std::vector<std::string>{}));
  {
    CQelRenderEngine engine(dir.path().c_str(), "MSG");
    ASSERT_EQ(engine.Initilization(nullptr), 0);
    BumpDevice device;
    Layer layer;
    layer.SetRenderEngine(&engine);
    layer.SetProperty(nullptr);
    // Neither a library resource nor a registered handle is there, so the vertex shader cannot be
    // found.
    EXPECT_TRUE(FAILED(layer.RestoreDeviceObjects(&device)));
    ASSERT_EQ(engine.RegisterVertexShaderHandle(kVertexShaderName, kVertexShader), 0);
    EXPECT_EQ(layer.RestoreDeviceObjects(&device), 0);
    EXPECT_EQ(layer.m_dwVertexShader, kVertexShader);
    // A missing pixel shader leaves handle 0, and the restore still succeeds.
    EXPECT_EQ(layer.m_dwPixelShader, 0u);
  }
  DSoundSetCaptureBackend(nullptr);
}

}  // namespace
