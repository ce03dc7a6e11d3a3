// The 3D model layer: its values, the camera motions, the sound follower, and its frames on a
// recording device with models written on the spot.
#include <cmath>
#include <string>
#include <vector>

#include "DX8ArcBall.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_Mesh.h"
#include "Qel3DModelManager.h"
#include "QelParameter.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Qel_VectorValue.h"
#include "Vym_3DModel_Render.h"
#include "model_frames.h"

namespace {

using layertest::FakeTexture;
using layertest::StateDevice;
using Layer = CVym_3DModel_Render;

// Names under which the frame fixture registers vertex shader handles; each look's draw must show
// the matching handle, and a restore takes these handles instead of making its shaders again.
const char* const kSphereMap = "ABEA3AF0-503B-4d33-A6A4-ADCB2572150B";
const char* const kShader1 = "C51647FE-2F48-4b6b-A2A7-BA8297E29773";
const char* const kShader2 = "78868DDF-6808-4bdf-8B7B-C440F42C5DC8";
constexpr DWORD kSphereHandle = 41, kShader1Handle = 42, kShader2Handle = 43;

// SetProperty(nullptr) builds the value groups; checked are the Shape group's seven values by name
// and type code, the look and camera candidates, the defaults on both pos, and the two media
// groups.
TEST(ModelLayer, ValuesOfTheShapeAndMediaGroups) {
  Layer layer;
  layer.SetProperty(nullptr);
  CQelParameter* shape = layer.QueryParameter("Shape");
  ASSERT_NE(shape, nullptr);
  const struct {
    const char* name;
    BYTE kind;
  } values[] = {{"表現", 2}, {"ｶﾒﾗ", 2}, {"ﾊﾟﾗﾒｰﾀ", 1}, {"視点", 5}, {"注視点", 5}, {"回転軸", 5}, {"光源方向", 5}};
  ASSERT_EQ(shape->GetValueNum(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_STREQ(shape->GetVariable(i)->GetPropertyName(), values[i].name);
    EXPECT_EQ(shape->GetVariable(i)->GetVariableType(), values[i].kind) << values[i].name;
  }
  const std::vector<const char*> looks = {"ｽﾌｨｱﾏｯﾌﾟ", "ﾜｲﾔｰﾌﾚｰﾑ", "ｼｪｰﾀﾞ１(V)", "ｼｪｰﾀﾞ２(V)"};
  const std::vector<const char*> cameras = {"ｽﾞｰﾑ",          "回転(ﾊﾟﾗﾒｰﾀによってｽﾞｰﾑ)", "音によって回転",
                                            "ﾏｳｽで姿勢制御", "回転軸",                   "ｶﾒﾗを通過する"};
  ASSERT_EQ(layer.m_pLook->GetCandidacyCount(), looks.size());
  for (std::size_t i = 0; i < looks.size(); ++i) EXPECT_STREQ(layer.m_pLook->GetCandidacy(int(i)), looks[i]);
  ASSERT_EQ(layer.m_pCamera->GetCandidacyCount(), cameras.size());
  for (std::size_t i = 0; i < cameras.size(); ++i) EXPECT_STREQ(layer.m_pCamera->GetCandidacy(int(i)), cameras[i]);
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer.m_pLook->GetSelectedIndex(pos), 0);
    EXPECT_EQ(layer.m_pCamera->GetSelectedIndex(pos), 0);
    EXPECT_EQ(layer.m_pParameter->GetValue(pos), 0.5f);
    EXPECT_EQ(layer.m_pEye->GetValue(pos), D3DXVECTOR3(0, 0.1f, -2.0f));
    EXPECT_EQ(layer.m_pLookAt->GetValue(pos), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(layer.m_pAxis->GetValue(pos), D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(layer.m_pLight->GetValue(pos), D3DXVECTOR3(0, 0, 1));
  }
  // Each media group must hold exactly one unnamed value of type 0, and that value must be the
  // layer's own member, not a copy; only the subtype tells the two apart.
  const struct {
    const char* group;
    CQel_PlugInCommValue* value;
    BYTE subKind;
  } media[] = {{"COMMON3DMODEL", layer.m_pModel, 2}, {"COMMONTEXTURE", layer.m_pTexture, 5}};
  for (const auto& m : media) {
    CQelParameter* group = layer.QueryParameter(m.group);
    ASSERT_NE(group, nullptr) << m.group;
    ASSERT_EQ(group->GetValueNum(), 1);
    EXPECT_EQ(group->GetVariable(0), m.value);
    EXPECT_STREQ(m.value->GetPropertyName(), "");
    EXPECT_EQ(m.value->GetVariableType(), 0);
    EXPECT_EQ(m.value->GetVariableSubType(), m.subKind);
  }
}

// Status 3 appears only once pos 0's camera is the mouse; no values yet, default values, or the
// mouse on pos 1 alone all leave 2.
TEST(ModelLayer, MouseAndSoundOnlyWhenTheOutputsCameraIsTheMouse) {
  Layer layer;
  EXPECT_EQ(layer.GetActionStatus(), 2);  // no values yet
  layer.SetProperty(nullptr);
  EXPECT_EQ(layer.GetActionStatus(), 2);
  layer.m_pCamera->SetValue(1, Layer::kMouse);
  EXPECT_EQ(layer.GetActionStatus(), 2);
  layer.m_pCamera->SetValue(0, Layer::kMouse);
  EXPECT_EQ(layer.GetActionStatus(), 3);
}

TEST(ModelLayer, FollowedLevelJumpsUpAndFallsByTwiceTheElapsedTime) {
  Layer layer;
  layer.FollowSound(0, 0.8f, 0.1f);
  EXPECT_EQ(layer.m_fFollowedLevel[0], 0.8f);
  EXPECT_EQ(layer.m_iLoud[0], 1);
  layer.FollowSound(0, 0.1f, 0.1f);
  EXPECT_NEAR(layer.m_fFollowedLevel[0], 0.64f, 1e-6f);
  EXPECT_EQ(layer.m_iLoud[0], 1) << "the flag is set only on a rise";
  layer.FollowSound(0, 0.3f, 0.1f);  // falling still: the level stays above the sound
  EXPECT_NEAR(layer.m_fFollowedLevel[0], 0.512f, 1e-6f);
  layer.m_fFollowedLevel[0] = 0.2f;
  layer.FollowSound(0, 0.4f, 0.1f);  // a rise that is not loud clears the flag
  EXPECT_EQ(layer.m_fFollowedLevel[0], 0.4f);
  EXPECT_EQ(layer.m_iLoud[0], 0);
  // a long frame falls to 0, never below
  layer.FollowSound(0, 0.0f, 2.0f);
  EXPECT_EQ(layer.m_fFollowedLevel[0], 0.0f);
  EXPECT_EQ(layer.m_fFollowedLevel[1], 0.0f);
}

// The camera motions of an engine at a set tempo, without a device.
class ModelCamera : public layertest::EngineWithoutDevice {
 protected:
  // MoveCamera reads the tempo set by SetBPM and the arcball set on the engine, so the layer is
  // tied to the engine before its values are built.
  void SetUp() override {
    StartEngine(56);
    layer.SetRenderEngine(engine.get());
    layer.SetProperty(nullptr);
  }
  // The turn of pos 0 over one second in 20 frames.
  float TurnPerSecond(BYTE camera, float parameter, int bpm) {
    engine->SetBPM(bpm);
    layer.m_pCamera->SetValue(0, camera);
    layer.m_pParameter->SetValue(0, parameter);
    layer.m_fAngle[0] = 0.0f;
    for (int i = 0; i < 20; ++i) layer.MoveCamera(0, 0.0f, 0.05f);
    return layer.m_fAngle[0];
  }
  Layer layer;
};

// The followed level and loud flag are set by hand so each case sees a fixed sound. Quiet rotation
// at parameter 0.5 turns 1 radian a second, loud 2.4 for a level of 0.8; the axis turn is 0.75 at
// 120 BPM and halves at 60 or doubles at parameter 1; the mouse never turns; fly-through at 0 BPM
// must give 0 without fault.
TEST_F(ModelCamera, TurnRatesOfTheMotions) {
  const struct {
    BYTE camera;
    float parameter;
    int bpm;
    float followed;
    int loud;
    float perSecond;
  } cases[] = {
      {Layer::kZoom, 0.5f, 120, 0, 0, 0.5f},
      {Layer::kRotation, 0.5f, 120, 0.3f, 0, 1.0f},     // quiet: one radian a second
      {Layer::kRotation, 0.5f, 120, 0.8f, 1, 2.4f},     // loud: three times the level
      {Layer::kSoundRotation, 0.5f, 120, 0.6f, 0, 0.3f},
      {Layer::kSoundRotation, 0.5f, 120, 0.0f, 0, 0.0f},  // silence stands still
      {Layer::kMouse, 0.5f, 120, 1.0f, 1, 0.0f},
      {Layer::kAxis, 0.5f, 120, 0, 0, 0.75f},
      {Layer::kAxis, 0.5f, 60, 0, 0, 0.375f},
      {Layer::kAxis, 1.0f, 120, 0, 0, 1.5f},
      {Layer::kFlyThrough, 0.5f, 120, 0, 0, 0.75f},
      {Layer::kFlyThrough, 0.5f, 0, 0, 0, 0.0f},  // no tempo: no flight, and no fault
  };
  for (const auto& c : cases) {
    layer.m_fFollowedLevel[0] = c.followed;
    layer.m_iLoud[0] = c.loud;
    EXPECT_NEAR(TurnPerSecond(c.camera, c.parameter, c.bpm), c.perSecond, 1e-4f)
        << "camera " << int(c.camera) << " P " << c.parameter << " BPM " << c.bpm;
    // MoveCamera on pos 0 must leave pos 1's angle at 0 in every case.
    EXPECT_EQ(layer.m_fAngle[1], 0.0f);
  }
}

TEST_F(ModelCamera, EyeWorldAndTargetOfTheMotions) {
  const D3DXVECTOR3 e(0.5f, 0.25f, -2.0f), l(0.1f, 0.2f, 0.3f);
  layer.m_pEye->SetValue(0, e);
  layer.m_pLookAt->SetValue(0, l);
  engine->SetBPM(120);

  // zoom: the eye swings up and down with time and back and forth with the angle
  layer.m_pCamera->SetValue(0, Layer::kZoom);
  // Zoom turns 0.5 a second at parameter 0.5, so half a second adds 0.25 to the 0.25 set here:
  // angle 0.5. The eye keeps its x, y gains 2 cos(0.9), z gains 3 sin(0.5) - 4, and the world is a
  // turn of 0.5 about z.
  layer.m_fAngle[0] = 0.25f;
  layer.MoveCamera(0, 1.0f, 0.5f);  // angle 0.5
  EXPECT_NEAR(layer.m_vEye[0].x, 0.5f, 1e-6f);
  EXPECT_NEAR(layer.m_vEye[0].y, 0.25f + 2 * std::cos(0.9f), 1e-5f);
  EXPECT_NEAR(layer.m_vEye[0].z, -2.0f + 3 * std::sin(0.5f) - 4, 1e-5f);
  D3DXMATRIXA16 world;
  const D3DXVECTOR3 z(0, 0, 1);
  D3DXMatrixRotationAxis(&world, &z, 0.5f);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(static_cast<const float*>(layer.m_matWorld)[k], static_cast<const float*>(world)[k], 1e-6f);

  // rotation: the eye circles the look-at point at four times the parameter
  layer.m_pCamera->SetValue(0, Layer::kRotation);
  // The layer is fresh from SetUp, so the followed level is 0 and the quiet rate of 1 a second
  // gives angle 0.5: x and z move by 2 cos and 2 sin of minus the angle, y rises by 1.
  layer.m_fAngle[0] = 0.0f;
  layer.MoveCamera(0, 0.0f, 0.5f);
  EXPECT_NEAR(layer.m_vEye[0].x, 0.5f + 2 * std::cos(-0.5f), 1e-5f);
  EXPECT_NEAR(layer.m_vEye[0].y, 1.25f, 1e-5f);
  EXPECT_NEAR(layer.m_vEye[0].z, -2.0f + 2 * std::sin(-0.5f), 1e-5f);

  // fly-through: the model moves along z and the camera looks along with it
  layer.m_pCamera->SetValue(0, Layer::kFlyThrough);
  layer.m_fAngle[0] = 0.0f;
  // 0.75 a second for half a second gives 0.375; the model's z offset is 0.5 sin(0.375) x 20 plus
  // the look-at z, the eye stays where set, and the view looks from it to the look-at point moved
  // to that z.
  layer.MoveCamera(0, 0.0f, 0.5f);  // angle 0.375
  const float zz = 0.5f * std::sin(0.375f) * 20 + 0.3f;
  EXPECT_EQ(layer.m_vEye[0], e);
  EXPECT_NEAR(layer.m_matWorld._43, zz, 1e-5f);
  EXPECT_NEAR(layer.m_matWorld._11, std::cos(-0.375f), 1e-6f);
  D3DXMATRIXA16 view;
  const D3DXVECTOR3 target(l.x, l.y, zz), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &e, &target, &up);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(static_cast<const float*>(layer.m_matView)[k], static_cast<const float*>(view)[k], 1e-5f);

  // mouse: the arcball's rotation, the eye as set
  layer.m_pCamera->SetValue(0, Layer::kMouse);
  // The arcball is local, so it is taken off the engine again before it goes out of scope; its X
  // turn of 0.7 shows up as _22 = cos(0.7) in the world.
  CDX8ArcBall arcBall;
  D3DXMatrixRotationX(arcBall.GetRotationMatrix(), 0.7f);
  engine->SetCustomArcBall(&arcBall);
  layer.MoveCamera(0, 0.0f, 0.5f);
  engine->SetCustomArcBall(nullptr);
  EXPECT_NEAR(layer.m_matWorld._22, std::cos(0.7f), 1e-6f);
  EXPECT_EQ(layer.m_vEye[0], e);
}

// Frames on a recording device: the shared box models, a texture in slot 3, the shaders
// registered by name.
class ModelFrames : public modeltest::ModelLayerFrames<Layer> {
 protected:
  // The texture manager gets the recording device before image is registered in slot 3.
  void SetUp() override {
    StartWithModels();
    if (HasFatalFailure()) return;
    textures = engine->GetTextureManager();
    ASSERT_EQ(textures->InitDeviceObjects(&device), 0);
    image.AddRef();  // the manager's reference
    ASSERT_EQ(textures->RegisterTexture(3, D3DPOOL_MANAGED, &image), 0);
    // The three handles are registered before Restore, so the layer takes them instead of making
    // its own shaders.
    ASSERT_EQ(engine->RegisterVertexShaderHandle(kSphereMap, kSphereHandle), 0);
    ASSERT_EQ(engine->RegisterVertexShaderHandle(kShader1, kShader1Handle), 0);
    ASSERT_EQ(engine->RegisterVertexShaderHandle(kShader2, kShader2Handle), 0);
    Restore();
    ShowModel();
    // Both pos point at slot 3, so every draw below should bind image.
    layer.m_pTexture->SetData(0, 3);
    layer.m_pTexture->SetData(1, 3);
  }

  FakeTexture image{8, 8, D3DFMT_A8R8G8B8};  // outlives the engine, which the base's TearDown ends
  CQelTextureManager* textures = nullptr;
};

// These four checks come from the shared frame fixture and run here with this layer type.
TEST_F(ModelFrames, EmptyOrUnknownSlotDrawsNothingAndTouchesNoState) { ExpectEmptySlotsDrawNothing(); }
TEST_F(ModelFrames, RangesDrawnOneByOneWithoutCullingWhenTheModelSaysSo) { ExpectRangesDrawnOneByOneWithoutCulling(); }
TEST_F(ModelFrames, SlotLoadedAgainIsDrawnAnew) { ExpectSlotLoadedAgainDrawnAnew(); }
TEST_F(ModelFrames, ModelTooLargeForTheBufferDrawsNothing) { ExpectModelTooLargeForTheBufferDrawsNothing(); }

// After the reset pos 0 has drawn again and used up its texture-change mark, while pos 1 still
// holds the mark the reset set; the last draw still binds image.
TEST_F(ModelFrames, DeviceResetAsksForTheModelAndTextureAgain) {
  ExpectDeviceResetAsksForTheModelAgain();
  EXPECT_FALSE(layer.m_pTexture->IsChange(0));
  EXPECT_TRUE(layer.m_pTexture->IsChange(1)) << "marked by the reset, not drawn on pos 1 since";
  EXPECT_EQ(device.atDraw.back().texture, &image);
}

TEST_F(ModelFrames, WholeModelInOneDrawThroughTheSphereMap) {
  // A light of length 2 makes the light constant show whether it is normalised.
  layer.m_pLight->SetValue(0, D3DXVECTOR3(0, 0, 2));
  Frame(0);
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(device.draws[0].type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(device.draws[0].numVertices, 24u);
  EXPECT_EQ(device.draws[0].primCount, 12u);
  EXPECT_EQ(device.streamStride, 56u);
  // at holds the device state captured at the draw; device.now is the state after the frame,
  // checked at the end for what the next layer sees.
  const auto& at = device.atDraw[0];
  EXPECT_EQ(at.vertexShader, kSphereHandle);
  EXPECT_EQ(at.texture, &image);
  EXPECT_EQ(at.render.count(D3DRS_CULLMODE), 0u) << "a culled model leaves the cull mode alone until after";
  EXPECT_EQ((at.stage.at({0, D3DTSS_COLOROP})), DWORD(D3DTOP_MODULATE));
  EXPECT_EQ((at.stage.at({0, D3DTSS_ADDRESSU})), DWORD(D3DTADDRESS_WRAP));
  EXPECT_EQ((at.stage.at({1, D3DTSS_MIPFILTER})), DWORD(D3DTEXF_LINEAR));
  EXPECT_EQ(device.pixelShader, 0u);
  // white, the eye, the toolkit's constants and the light turned into the model
  const std::vector<float>& c = at.constants;
  // Constants are a flat float array, four per register: 100 to 103 is register 25, 88 and 90 are
  // x and z of register 22, and 62 is z of register 15.
  EXPECT_EQ(std::vector<float>(c.begin() + 100, c.begin() + 104), (std::vector<float>{1, 1, 1, 0}));
  EXPECT_EQ(c[88], layer.m_vEye[0].x);
  EXPECT_EQ(c[90], layer.m_vEye[0].z);
  EXPECT_EQ(device.C(64)[3], -1.0f);
  EXPECT_NEAR(c[62], -1.0f, 1e-5f);  // toward the light, normalised; the zoom turns about z only
  // the model's vertices as written, in the 56-byte layout
  const auto* v = Drawn<CDX8w52PrimObjectBumpVertex>();
  EXPECT_EQ(v[0].p, layer.m_pMesh[0]->m_pVertices[0].p);
  EXPECT_EQ(v[23].n, layer.m_pMesh[0]->m_pVertices[23].n);
  // left as the next layer expects
  EXPECT_EQ(device.now.texture, nullptr);
  EXPECT_EQ(device.Render(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
  EXPECT_EQ(device.Render(D3DRS_FILLMODE), DWORD(D3DFILL_SOLID));
  EXPECT_EQ((device.now.stage.at({0, D3DTSS_ADDRESSV})), DWORD(D3DTADDRESS_CLAMP));
}

TEST_F(ModelFrames, LooksSetTheirShadersAndStates) {
  // wireframe
  layer.m_pLook->SetValue(0, Layer::kWireframe);
  // Wireframe fill and edge antialiasing hold only during the draw; after it the device is back to
  // solid fill and no antialiasing.
  Frame(0);
  EXPECT_EQ(device.atDraw.back().vertexShader, kSphereHandle);
  EXPECT_EQ(device.atDraw.back().render.at(D3DRS_FILLMODE), DWORD(D3DFILL_WIREFRAME));
  EXPECT_EQ(device.atDraw.back().render.at(D3DRS_EDGEANTIALIAS), DWORD(TRUE));
  EXPECT_EQ(device.Render(D3DRS_FILLMODE), DWORD(D3DFILL_SOLID));
  EXPECT_EQ(device.Render(D3DRS_EDGEANTIALIAS), DWORD(FALSE));

  // shader 1: the texture alone, drifting with time
  layer.m_pLook->SetValue(0, Layer::kShader1);
  // At time 3.0, x and y of register 28 hold 0.3.
  Frame(0, 3.0f);
  EXPECT_EQ(device.atDraw.back().vertexShader, kShader1Handle);
  EXPECT_EQ((device.atDraw.back().stage.at({0, D3DTSS_COLOROP})), DWORD(D3DTOP_SELECTARG1));
  EXPECT_EQ(device.atDraw.back().render.at(D3DRS_FILLMODE), DWORD(D3DFILL_SOLID));
  EXPECT_NEAR(device.atDraw.back().constants[28 * 4], 0.3f, 1e-6f);
  EXPECT_NEAR(device.atDraw.back().constants[28 * 4 + 1], 0.3f, 1e-6f);

  // shader 2: the untransformed light, the lighting-table stages
  layer.m_pLook->SetValue(0, Layer::kShader2);
  // A light of (0, 3, 4) has length 5, so y and z of register 15 must be 0.6 and 0.8: normalised
  // but not turned into the model.
  layer.m_pLight->SetValue(0, D3DXVECTOR3(0, 3, 4));
  Frame(0);
  const auto& at = device.atDraw.back();
  EXPECT_EQ(at.vertexShader, kShader2Handle);
  EXPECT_NEAR(at.constants[61], 0.6f, 1e-6f);
  EXPECT_NEAR(at.constants[62], 0.8f, 1e-6f);
  EXPECT_EQ((at.stage.at({0, D3DTSS_COLOROP})), DWORD(D3DTOP_MODULATE4X));
  EXPECT_EQ((at.stage.at({0, D3DTSS_COLORARG2})), DWORD(D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE));
  EXPECT_EQ((at.stage.at({1, D3DTSS_COLOROP})), DWORD(D3DTOP_DISABLE));
  EXPECT_EQ((at.stage.at({1, D3DTSS_ALPHAOP})), DWORD(D3DTOP_SELECTARG1));
  EXPECT_EQ((at.stage.at({2, D3DTSS_COLOROP})), DWORD(D3DTOP_DISABLE));
  // Stage 1's alpha op is the selected argument only during the draw and is disabled again after
  // it.
  EXPECT_EQ((device.now.stage.at({1, D3DTSS_ALPHAOP})), DWORD(D3DTOP_DISABLE));
}

TEST_F(ModelFrames, ShowStartsTheTurnAgainOnThatPosOnly) {
  layer.m_pCamera->SetValue(0, Layer::kAxis);
  layer.m_pCamera->SetValue(1, Layer::kAxis);
  for (int i = 0; i < 4; ++i) {
    Frame(0);
    Frame(1);
  }
  EXPECT_NEAR(layer.m_fAngle[0], 0.15f, 1e-5f);
  // OnShow clears only the given pos's angle; pos 1 keeps the 0.15 both had reached.
  layer.OnShow(0);
  EXPECT_EQ(layer.m_fAngle[0], 0.0f);
  EXPECT_NEAR(layer.m_fAngle[1], 0.15f, 1e-5f);
}

// A second layer restored on the fixture's engine takes the handles already registered; on a
// freshly made engine that was not given these registrations, the restore fails.
TEST_F(ModelFrames, RestoreNeedsTheEnginesSphereMap) {
  Layer other;
  other.SetRenderEngine(engine.get());
  other.SetProperty(nullptr);
  EXPECT_EQ(other.RestoreDeviceObjects(&device), 0);
  EXPECT_EQ(other.m_dwShader1VS, kShader1Handle) << "a registered shader is taken, not made again";
  EXPECT_EQ(other.m_dwShader2VS, kShader2Handle);
  auto fresh = std::make_unique<CQelRenderEngine>(dir.path().c_str(), "MSG");
  ASSERT_EQ(fresh->Initilization(nullptr), 0);
  other.SetRenderEngine(fresh.get());
  EXPECT_TRUE(FAILED(other.RestoreDeviceObjects(&device)));
  // other is tied back to the live engine so it holds no pointer to fresh, which is destroyed
  // first at the end of the scope.
  other.SetRenderEngine(engine.get());
}

}  // namespace
