// The untextured 3D model layer: its values, the turn, the constants its shader reads and the
// specular switch, on a recording device with models written on the spot.
#include <vector>

#include "DX8Shader.h"
#include "QelParameter.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_VectorValue.h"
#include "Vym_NonTexture3DModel_Render.h"
#include "model_frames.h"

namespace {

using Layer = CVym_NonTexture3DModel_Render;

// SetUp registers the shader under this name with handle 51, and Restore is expected to pick that
// handle up.
const char* const kShaderName = "CD8DD82B-768C-4fb1-B821-2A098D651611";
constexpr DWORD kShaderHandle = 51;

// The action status is 0 both before and after SetProperty.
TEST(NonTextureModelLayer, ValuesOfTheShapeAndMediaGroups) {
  Layer layer;
  EXPECT_EQ(layer.GetActionStatus(), 0);
  layer.SetProperty(nullptr);
  EXPECT_EQ(layer.GetActionStatus(), 0);
  CQelParameter* shape = layer.QueryParameter("Shape");
  ASSERT_NE(shape, nullptr);
  const struct {
    const char* name;
    // Kinds: 1 float, 2 choice, 3 colour, 5 vector.
    BYTE kind;
  } values[] = {{"ﾃﾞｨﾌｭｰｽﾞ", 3}, {"ｱﾝﾋﾞｴﾝﾄ", 3}, {"回転速度", 1}, {"回転軸", 5},
                {"視点", 5},     {"注視点", 5},   {"光源位置", 5}, {"ｽﾍﾟｷｭﾗ", 2}};
  ASSERT_EQ(shape->GetValueNum(), 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_STREQ(shape->GetVariable(i)->GetPropertyName(), values[i].name);
    EXPECT_EQ(shape->GetVariable(i)->GetVariableType(), values[i].kind) << values[i].name;
  }
  EXPECT_TRUE(layer.m_pSpecular->IsBooleanType());
  ASSERT_EQ(layer.m_pSpecular->GetCandidacyCount(), 2);
  EXPECT_STREQ(layer.m_pSpecular->GetCandidacy(0), "Off");
  EXPECT_STREQ(layer.m_pSpecular->GetCandidacy(1), "On");
  for (int pos = 0; pos < 2; ++pos) {
    // Each value's default is the same for both pos.
    EXPECT_EQ(layer.m_pDiffuse->GetColor(pos), D3DXCOLOR(1, 1, 1, 0));
    EXPECT_EQ(layer.m_pAmbient->GetColor(pos), D3DXCOLOR(0, 0, 0, 0));
    EXPECT_EQ(layer.m_pSpeed->GetValue(pos), 0.5f);
    EXPECT_EQ(layer.m_pAxis->GetValue(pos), D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(layer.m_pEye->GetValue(pos), D3DXVECTOR3(0, 0, -2.0f));
    EXPECT_EQ(layer.m_pLookAt->GetValue(pos), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(layer.m_pLightPos->GetValue(pos), D3DXVECTOR3(0, 0, -10.0f));
    EXPECT_EQ(layer.m_pSpecular->GetSelectedIndex(pos), 0);
  }
  CQelParameter* media = layer.QueryParameter("COMMON3DMODEL");
  ASSERT_NE(media, nullptr);
  ASSERT_EQ(media->GetValueNum(), 1);
  // The media group's single value is m_pModel itself: it has no name, type 0 and subtype 2, and
  // there is no texture group.
  EXPECT_EQ(media->GetVariable(0), layer.m_pModel);
  EXPECT_STREQ(layer.m_pModel->GetPropertyName(), "");
  EXPECT_EQ(layer.m_pModel->GetVariableType(), 0);
  EXPECT_EQ(layer.m_pModel->GetVariableSubType(), 2);
  EXPECT_EQ(layer.QueryParameter("COMMONTEXTURE"), nullptr);
}

class NonTextureFrames : public modeltest::ModelLayerFrames<Layer> {
 protected:
  // The shader name is registered before Restore so that restore finds it rather than making one.
  void SetUp() override {
    StartWithModels();
    if (HasFatalFailure()) return;
    ASSERT_EQ(engine->RegisterVertexShaderHandle(kShaderName, kShaderHandle), 0);
    Restore();
    ShowModel();
  }
};

TEST_F(NonTextureFrames, EmptyOrUnknownSlotDrawsNothingAndTouchesNoState) { ExpectEmptySlotsDrawNothing(); }
TEST_F(NonTextureFrames, RangesDrawnOneByOneWithoutCullingWhenTheModelSaysSo) { ExpectRangesDrawnOneByOneWithoutCulling(); }
TEST_F(NonTextureFrames, SlotLoadedAgainIsDrawnAnew) { ExpectSlotLoadedAgainDrawnAnew(); }
TEST_F(NonTextureFrames, DeviceResetAsksForTheModelAgain) { ExpectDeviceResetAsksForTheModelAgain(); }
TEST_F(NonTextureFrames, ModelTooLargeForTheBufferDrawsNothing) { ExpectModelTooLargeForTheBufferDrawsNothing(); }

TEST_F(NonTextureFrames, ConstantsOfThePointLightShader) {
  layer.m_pDiffuse->SetColor(0, D3DXCOLOR(0.8f, 0.6f, 0.4f, 0.2f));
  layer.m_pAmbient->SetColor(0, D3DXCOLOR(0.1f, 0.2f, 0.3f, 0.0f));
  layer.m_pLightPos->SetValue(0, D3DXVECTOR3(1, 2, -3));
  layer.m_pEye->SetValue(0, D3DXVECTOR3(0, 1, -4));
  layer.m_pAxis->SetValue(0, D3DXVECTOR3(0, 1, 0));
  layer.m_fAngle[0] = 0.3f;
  // The angle grows by speed x elapsed x 2, here 0.5 x 0.1 x 2 = 0.1, from 0.3 to the 0.4 used for
  // the world matrix below.
  Frame(0, 1.0f, 0.1f);  // turns by 0.5 x 0.1 x 2
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(device.draws[0].numVertices, 24u);
  EXPECT_EQ(device.draws[0].primCount, 12u);
  const auto& at = device.atDraw[0];
  EXPECT_EQ(at.vertexShader, kShaderHandle);
  EXPECT_EQ(device.pixelShader, 0u);
  // With no texture, the stage's colour comes from its second argument.
  EXPECT_EQ((at.stage.at({0, D3DTSS_COLOROP})), DWORD(D3DTOP_SELECTARG2));
  EXPECT_EQ(at.render.count(D3DRS_SPECULARENABLE), 0u) << "left at its default, off";

  const auto reg = [&](DWORD r) { return std::vector<float>(device.C(r), device.C(r) + 4); };
  using V = std::vector<float>;
  // c22 is the eye and c16 the light position, both with w = 1. The diffuse colour is written to
  // both c25 and c61, and the ambient colour to c60.
  EXPECT_EQ(reg(22), (V{0, 1, -4, 1}));
  EXPECT_EQ(reg(25), (V{0.8f, 0.6f, 0.4f, 0.2f}));
  EXPECT_EQ(reg(61), (V{0.8f, 0.6f, 0.4f, 0.2f}));
  EXPECT_EQ(reg(60), (V{0.1f, 0.2f, 0.3f, 0.0f}));
  EXPECT_EQ(reg(16), (V{1, 2, -3, 1}));
  EXPECT_EQ(reg(62), (V{10, 10, 10, 1}));
  EXPECT_EQ(reg(63), (V{1, 0, 0, 0}));
  EXPECT_EQ(reg(64), (V{0, 0, 0, 50})) << "left for the next layer as it is";

  // the transforms: world turned by 0.4 about y, the view from the eye
  D3DXMATRIXA16 world, view, projection, worldView, inverse, wvp;
  const D3DXVECTOR3 axis(0, 1, 0), eye(0, 1, -4), at0(0, 0, 0), up(0, 1, 0);
  D3DXMatrixRotationAxis(&world, &axis, 0.4f);
  D3DXMatrixLookAtLH(&view, &eye, &at0, &up);
  // The projection must match the layer's own: about 30 degrees of view, aspect 4:3, near 0.01,
  // far 200.
  D3DXMatrixPerspectiveFovLH(&projection, 0.5236f, 4.0f / 3.0f, 0.01f, 200.0f);
  D3DXMatrixMultiply(&worldView, &world, &view);
  D3DXMatrixInverse(&inverse, nullptr, &worldView);
  CDX8Shader::Make_WORLDVIEWPROJ(wvp, world, view, projection);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) {
      // c30-c33 hold world x view transposed, c3-c6 the rows of the shader's
      // world-view-projection, and c7-c9 the first three rows of the inverse of world x view, not
      // transposed.
      EXPECT_NEAR(device.C(30 + r)[k], worldView(k, r), 1e-5f) << "c" << 30 + r;
      EXPECT_NEAR(device.C(3 + r)[k], static_cast<const float*>(wvp)[r * 4 + k], 1e-5f) << "c" << 3 + r;
      if (r < 3) {
        EXPECT_NEAR(device.C(7 + r)[k], inverse(r, k), 1e-5f) << "c" << 7 + r;
      }
    }
  // the eye in world space, from the view
  EXPECT_NEAR(device.C(21)[1], 1.0f, 1e-5f);
  EXPECT_NEAR(device.C(21)[2], -4.0f, 1e-5f);

  // After the draw, culling, fill mode, edge antialiasing and the texture are back at their
  // defaults.
  EXPECT_EQ(device.Render(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
  EXPECT_EQ(device.Render(D3DRS_FILLMODE), DWORD(D3DFILL_SOLID));
  EXPECT_EQ(device.Render(D3DRS_EDGEANTIALIAS), DWORD(FALSE));
  EXPECT_EQ(device.now.texture, nullptr);
}

// Slot 1's model draws in two ranges, and both carry specular. Specular is off again after the
// frame, and pos 1, whose choice is Off, draws without it.
TEST_F(NonTextureFrames, SpecularOnlyForThisLayersDrawsOfThatPos) {
  layer.m_pSpecular->SetValue(0, 1);
  layer.m_pModel->SetData(0, 1);  // two draws
  Frame(0);
  ASSERT_EQ(device.atDraw.size(), 2u);
  for (const auto& at : device.atDraw) EXPECT_EQ(at.render.at(D3DRS_SPECULARENABLE), DWORD(TRUE));
  EXPECT_EQ(device.Render(D3DRS_SPECULARENABLE), DWORD(FALSE));
  device.atDraw.clear();
  Frame(1);
  ASSERT_EQ(device.atDraw.size(), 1u);
  EXPECT_EQ(device.atDraw[0].render.at(D3DRS_SPECULARENABLE), DWORD(FALSE));
}

TEST_F(NonTextureFrames, TurnsAtTwiceTheSpeedAndStandsStillAtZero) {
  // Ten frames of 0.1 s at speed 0.5 turn pos 0 by 10 x 0.5 x 0.1 x 2 = 1.0. Pos 1 is never drawn
  // and keeps 0.
  for (int i = 0; i < 10; ++i) Frame(0, 1.0f, 0.1f);
  EXPECT_NEAR(layer.m_fAngle[0], 1.0f, 1e-5f);
  EXPECT_EQ(layer.m_fAngle[1], 0.0f);
  layer.m_pSpeed->SetValue(0, 0.0f);
  for (int i = 0; i < 10; ++i) Frame(0, 1.0f, 0.1f);
  EXPECT_NEAR(layer.m_fAngle[0], 1.0f, 1e-5f) << "stands at its last angle";
  // OnShow sets the pos's angle back to 0.
  layer.OnShow(0);
  EXPECT_EQ(layer.m_fAngle[0], 0.0f);
  // without a model nothing turns
  layer.m_pSpeed->SetValue(0, 0.5f);
  // Slot 9 holds no model, so the frame leaves the angle at 0.
  layer.m_pModel->SetData(0, 9);
  Frame(0, 1.0f, 0.1f);
  EXPECT_EQ(layer.m_fAngle[0], 0.0f);
}

TEST_F(NonTextureFrames, RestoreTakesTheRegisteredShaderAndStartsAgain) {
  EXPECT_EQ(layer.m_dwShaderVS, kShaderHandle);
  layer.m_fAngle[0] = layer.m_fAngle[1] = 2.0f;
  // Restore sets both angles back to 0 and reuses handle 51 without creating a shader on the
  // device.
  Restore();
  EXPECT_EQ(layer.m_fAngle[0], 0.0f);
  EXPECT_EQ(layer.m_fAngle[1], 0.0f);
  EXPECT_TRUE(device.shaders.empty()) << "a registered shader is not made again";
}

}  // namespace
