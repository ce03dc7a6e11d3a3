// The texture light layer: its values, the shots (length, loop, restarts), the camera's fly-in
// and motions, the strip of 36 copies and its states, driven on a recording device.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "DX8Shader.h"
#include "DX8w52PrimObject.h"
#include "LightStripCamera.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "TextureLightEffect.h"
#include "Vym_TextureLight_Render.h"
#include "layer_device.h"
#include "picture_layer.h"

namespace {

using Vertex = CDX8w52PrimObjectVertex;

// Name of the depth-tint shader; the frames fixture registers it as handle 33, and the restore
// stores that handle in m_dwDepthTintVS.
const char* const kDepthTint = "3673E901-EEC0-425d-91C5-F5EE971A2227";

TEST(TextureLightLayer, ValuesOfTheRenderAndPictureGroups) {
  CVym_TextureLight_Render layer;
  layer.SetProperty(nullptr);
  picturetest::ExpectGroup(layer, "Render",
                           {{layer.m_pType, "タイプ"}, {layer.m_pBrightness, "明るさ"}, {layer.m_pSpeed, "速さ"},
                            {layer.m_pLoop, "ループ"}});
  const std::vector<const char*> types = {"両サイドからジワリと真ん中に集まる", "真ん中で回る", "横方向にのびたり縮んだり",
                                          "ゆっくりX軸回転", "激しい回転", "両サイドからジワリと真ん中に集まる-2",
                                          "真ん中で回る-2"};
  // Seven type candidates, in this order.
  ASSERT_EQ(layer.m_pType->GetCandidacyCount(), types.size());
  for (std::size_t i = 0; i < types.size(); ++i) EXPECT_STREQ(layer.m_pType->GetCandidacy(static_cast<int>(i)), types[i]);
  ASSERT_EQ(layer.m_pLoop->GetCandidacyCount(), 2);
  EXPECT_STREQ(layer.m_pLoop->GetCandidacy(0), "no");
  EXPECT_STREQ(layer.m_pLoop->GetCandidacy(1), "yes");
  // The loop is the only boolean value, with candidates "no" and "yes".
  EXPECT_TRUE(layer.m_pLoop->IsBooleanType());
  EXPECT_FALSE(layer.m_pType->IsBooleanType());
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer.m_pType->GetSelectedIndex(pos), 0);
    EXPECT_EQ(layer.m_pLoop->GetSelectedIndex(pos), 0);
    EXPECT_EQ(layer.m_pBrightness->GetValue(pos), 0.5f);
    EXPECT_EQ(layer.m_pSpeed->GetValue(pos), 0.5f);
    EXPECT_EQ(layer.m_pEffect->m_fPhase[pos], -1.0f) << "no shot before the layer is shown";
    EXPECT_FALSE(layer.m_pEffect->m_bLoop[pos]);
  }
  picturetest::ExpectPictureValue(layer, layer.m_pPicture);
}

// A layer of an engine without a device at 120 BPM, a 256 x 128 picture in slot 4 on both pos,
// its values' first change flags taken, so no shot runs until a test starts one.
class TextureLightFrames : public picturetest::PictureEngine {
 protected:
  void SetUp() override {
    StartPictureEngine(0xFFFFFFFF);
    if (HasFatalFailure()) return;
    // Registers the depth-tint name before the restore, which needs it as well as the engine's own
    // shaders (see FailsWithoutTheEngineShaders).
    ASSERT_EQ(engine->RegisterVertexShaderHandle(kDepthTint, 33), 0);
    layer.SetRenderEngine(engine.get());
    layer.SetProperty(nullptr);
    ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
    // After the restore the effect's dynamic buffers are replaced with the fixture's vb and ib, so
    // the vertices drawn land where Drawn<Vertex>() can read them.
    layer.m_pEffect->m_pDynamicVB = vb.get();
    layer.m_pEffect->m_pDynamicIB = ib.get();
    layer.m_pPicture->SetData(0, 4);
    layer.m_pPicture->SetData(1, 4);
    // Type and loop changes start a shot, so their flags are cleared here to leave both pos
    // without a shot until a test starts one.
    for (int pos = 0; pos < 2; ++pos) {
      layer.m_pType->ClearChangeFlag(pos);
      layer.m_pLoop->ClearChangeFlag(pos);
    }
  }

  // The copies drawn by one frame.
  std::size_t Frame(int pos, float elapsed, float time = 0.0f) {
    // Returns the number of draws this frame added; unlike Render, elapsed comes before time here,
    // and time defaults to 0.
    const std::size_t before = device.draws.size();
    EXPECT_EQ(layer.Render(pos, &device, nullptr, time, elapsed), 0);
    return device.draws.size() - before;
  }
  // Seconds of frames of step until pos draws nothing (at most limit).
  float ShotLength(int pos, float step, float limit = 100.0f) {
    float seconds = 0.0f;
    while (seconds < limit && Frame(pos, step) > 0) seconds += step;
    return seconds;
  }
  CTextureLightEffect& Effect() { return *layer.m_pEffect; }

  CVym_TextureLight_Render layer;
};

TEST_F(TextureLightFrames, AShotLastsOneBarDividedByTheSpeed) {
  const struct {
    int bpm;
    float speed;  // "速さ"
    float seconds;
  } cases[] = {{120, 0.5f, 8.0f}, {60, 0.5f, 16.0f}, {120, 1.0f, 4.0f}, {240, 2.0f, 1.0f}};
  for (const auto& c : cases) {
    engine->SetBPM(c.bpm);
    layer.m_pSpeed->SetValue(0, c.speed);
    EXPECT_EQ(Frame(0, 0.125f), 0u) << "no shot runs";
    // OnShow starts the shot of pos 0 only.
    layer.OnShow(0);
    // the frame that reaches the end still draws, dark
    EXPECT_FLOAT_EQ(ShotLength(0, 0.125f), c.seconds) << c.bpm << " BPM, speed " << c.speed;
    // Once the shot ends its phase returns to -1.
    EXPECT_EQ(Effect().m_fPhase[0], -1.0f);
    EXPECT_EQ(Effect().m_fPhase[1], -1.0f) << "the preview had no shot of its own";
  }
}

TEST_F(TextureLightFrames, TheShotFadesInAndOutWithTheBrightness) {
  layer.m_pBrightness->SetValue(0, 0.8f);
  layer.OnShow(0);
  const struct {
    float step;
    // The elapsed times add up to 0, 2, 4 and 6 seconds of an 8-second shot, so the sine factor
    // runs 0, sin(pi/4), 1 and sin(3pi/4).
    float intensity;  // sin(pi c) x brightness after the step
  } steps[] = {{0.0f, 0.0f}, {2.0f, 0.8f * std::sin(D3DX_PI / 4)}, {2.0f, 0.8f}, {2.0f, 0.8f * std::sin(D3DX_PI * 0.75f)}};
  for (const auto& s : steps) {
    ASSERT_EQ(Frame(0, s.step), 36u);
    EXPECT_NEAR(Effect().m_pCamera->m_fIntensity, s.intensity, 1e-5f);
    // the strip's colour: the camera's base colour by the intensity
    const std::vector<float>& constants = device.atDraw.back().constants;
    // Red, green and blue are 0.1 times the intensity, and alpha stays 0.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(constants[SHADER_CV_COLOR * 4 + k], 0.1f * s.intensity, 1e-6f);
    EXPECT_EQ(constants[SHADER_CV_COLOR * 4 + 3], 0.0f);
  }
}

TEST_F(TextureLightFrames, LoopingRestartsTheShotAndSwitchingItOnStartsOneAtOnce) {
  // without the loop: dark after one shot
  layer.OnShow(0);
  EXPECT_FLOAT_EQ(ShotLength(0, 0.5f), 8.0f);
  // Without the loop, the frame after the shot draws nothing.
  EXPECT_EQ(Frame(0, 0.5f), 0u);
  // switching the loop on after the shot ended starts a new one at once
  layer.m_pLoop->SetValue(0, 1);
  EXPECT_EQ(Frame(0, 0.5f), 36u);
  EXPECT_TRUE(Effect().m_bLoop[0]);
  // and it never ends
  EXPECT_FLOAT_EQ(ShotLength(0, 0.5f, 30.0f), 30.0f);
  // switching the loop on while a shot runs keeps its place
  layer.m_pLoop->SetValue(1, 1);
  layer.OnShow(1);
  Frame(1, 1.0f);
  const float phase = Effect().m_fPhase[1];
  // Switching the loop off and on again, then a zero-length frame, must leave the running shot's
  // phase untouched.
  layer.m_pLoop->SetValue(1, 0);
  layer.m_pLoop->SetValue(1, 1);
  Frame(1, 0.0f);
  EXPECT_EQ(Effect().m_fPhase[1], phase);
}

TEST_F(TextureLightFrames, AChangedTypeStartsAShotAndSetsTheMotionOfBothPos) {
  layer.m_pType->SetValue(1, 4);
  // A type change on pos 1 starts a shot on pos 1 only.
  EXPECT_EQ(Frame(0, 0.5f), 0u) << "the output has no shot yet";
  EXPECT_EQ(Frame(1, 0.5f), 36u);
  EXPECT_EQ(Effect().m_pCamera->m_iType, 4);
  layer.m_pType->SetValue(0, 2);
  EXPECT_EQ(Frame(0, 0.5f), 36u);
  // The effect has one camera, so the motion last chosen on either pos holds for both.
  EXPECT_EQ(Effect().m_pCamera->m_iType, 2) << "one motion for both pos";
  // showing the layer again restarts the shot of that pos only
  Frame(0, 1.0f);
  layer.Show(0, false);
  layer.Show(0, true);
  // Showing pos 0 again restarts its phase at 0, while pos 1 keeps running.
  EXPECT_EQ(Effect().m_fPhase[0], 0.0f);
  EXPECT_GT(Effect().m_fPhase[1], 0.0f);
}

TEST_F(TextureLightFrames, TypesZeroAndFiveFlyInFromAHundredUnitsAway) {
  for (BYTE type = 0; type < 7; ++type) {
    layer.m_pType->SetValue(0, type);
    layer.OnShow(0);  // the default type is no change
    for (float step : {0.0f, 4.0f}) {  // the start, then the middle of the shot
      Frame(0, step);
      const float d = step > 0.0f ? 1.0f : 0.0f;
      // Types 0 and 5 start at z = -100 and reach 98.5 - 100 = -1.5 at the middle; every other
      // type stays at -1.5 throughout.
      const float z = type == 0 || type == 5 ? 98.5f * d - 100.0f : -1.5f;
      EXPECT_NEAR(Effect().m_pCamera->m_vPosition.z, z, 1e-4f) << int(type) << " at " << step;
      EXPECT_EQ(Effect().m_pCamera->m_vPosition.x, 0.0f);
      EXPECT_EQ(Effect().m_pCamera->m_vPosition.y, 0.0f);
    }
  }
}

// The world of copy k: translation, the two turns of the angle, then k + 1 times the motion.
D3DXMATRIXA16 ExpectedWorld(int type, float a, float c, int copies) {
  auto rotate = [](D3DXMATRIXA16& m, float x, float y, float z, float degrees) {
    const D3DXVECTOR3 axis(x, y, z);
    D3DXMATRIXA16 r;
    D3DXMatrixRotationAxis(&r, &axis, degrees * D3DX_PI / 180.0f);
    D3DXMatrixMultiply(&m, &m, &r);
  };
  auto scale = [](D3DXMATRIXA16& m, float x, float y, float z) {
    D3DXMATRIXA16 s;
    D3DXMatrixScaling(&s, x, y, z);
    D3DXMatrixMultiply(&m, &m, &s);
  };
  D3DXMATRIXA16 m;
  // c is the intensity at brightness 0.8, so c / 0.8 = 1 at the middle puts types 0 and 5 at z =
  // -1.5, where the other types stay.
  D3DXMatrixTranslation(&m, 0.0f, 0.0f, type == 0 || type == 5 ? 98.5f * c / 0.8f - 100.0f : -1.5f);
  rotate(m, 0, 1, 0, a);
  // The second turn is about x, by 0.5123 of the angle.
  rotate(m, 1, 0, 0, 0.5123f * a);
  // Each copy grows by 1.02 in x and y.
  const float s = 1.02f;
  // The motion is applied once per copy, so copy k receives it k + 1 times.
  for (int i = 0; i < copies; ++i) {
    switch (type) {
      // Type 0 also squeezes x by c² on every application.
      case 0: rotate(m, 1, -0.2f, 0.3f, std::sin(0.9f * a) * 10 + 5); scale(m, c * c * s, s, 1); break;
      case 1: rotate(m, 1, -0.2f, 0.3f, std::sin(0.9f * a) * 10 + 5); scale(m, s, s, 1); break;
      // Type 2 stretches and squeezes x with sin(a × pi/2), which can turn negative and mirror the
      // copy.
      case 2: rotate(m, 1, -0.2f, -0.3f, 3 * a + 5); scale(m, std::sin(a * D3DX_PI / 2) * s, s, 1); break;
      case 3: rotate(m, 1, -0.2f, -0.3f, 3 * a + 5); scale(m, s, s, 1); break;
      case 4: rotate(m, 1, 0, 0, 22 * a + 5); rotate(m, 0, 0, 1, 2 * a + 5); break;
      default:
        rotate(m, 1, -0.2f, 0.3f, std::sin(a) * 10 + 5);
        rotate(m, 0, 0.5f, 1, std::cos(a / 2) * 10 + std::cos(a) * 5);
        scale(m, type == 5 ? c * s : s, s, 1);
    }
  }
  return m;
}

TEST_F(TextureLightFrames, EveryCopyCarriesTheMotionOnceMoreThanTheOneBefore) {
  layer.m_pBrightness->SetValue(0, 0.8f);
  D3DXMATRIXA16 projection, identity;
  // The expected view is identity, with this off-centre projection.
  D3DXMatrixPerspectiveOffCenterLH(&projection, -0.6f, 0.6f, -0.45f, 0.45f, 1.0f, 300.0f);
  D3DXMatrixIdentity(&identity);
  for (BYTE type = 0; type < 7; ++type) {
    layer.m_pType->SetValue(0, type);
    layer.OnShow(0);
    // A zero-length frame first, then the atDraw record is cleared so only the middle frame's 36
    // copies remain.
    Frame(0, 0.0f);
    device.atDraw.clear();
    ASSERT_EQ(Frame(0, 4.0f), 36u);  // the middle of the shot: phase 1, angle 5, intensity 0.8
    for (int copy : {0, 1, 35}) {
      D3DXMATRIXA16 wvp;
      // Copy k is compared with the world that carries the motion k + 1 times.
      CDX8Shader::Make_WORLDVIEWPROJ(wvp, ExpectedWorld(type, 5.0f, 0.8f, copy + 1), identity, projection);
      const std::vector<float>& constants = device.atDraw[copy].constants;
      for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(constants[SHADER_CV_WORLDVIEWPROJ * 4 + k], static_cast<const float*>(wvp)[k],
                    1e-3f * (1.0f + std::abs(static_cast<const float*>(wvp)[k])))
            << "type " << int(type) << " copy " << copy << " element " << k;
    }
  }
}

TEST_F(TextureLightFrames, TheStripIsAQuadOfThePictureAddedWithoutDepth) {
  layer.OnShow(0);
  ASSERT_EQ(Frame(0, 1.0f), 36u);
  // The four vertices drawn last reach ±1 in x and y, lie at z = 0, and their texture coordinates
  // reach 1 in u and 0.5 in v.
  const Vertex* quad = Drawn<Vertex>();
  float x = 0, y = 0, z = 0, u = 0, v = 0;
  for (int i = 0; i < 4; ++i) {
    x = std::max(x, std::abs(quad[i].p.x));
    y = std::max(y, std::abs(quad[i].p.y));
    z = std::max(z, std::abs(quad[i].p.z));
    u = std::max(u, quad[i].tu);
    v = std::max(v, quad[i].tv);
  }
  EXPECT_FLOAT_EQ(x, 1.0f);
  EXPECT_FLOAT_EQ(y, 1.0f);
  EXPECT_EQ(z, 0.0f);
  EXPECT_FLOAT_EQ(u, 1.0f);
  EXPECT_FLOAT_EQ(v, 0.5f) << "a 256 x 128 picture is half the shared texture's height";
  const auto& draw = device.draws.back();
  // Each copy is one quad: 4 vertices, 2 triangles.
  EXPECT_EQ(draw.numVertices, 4u);
  EXPECT_EQ(draw.primCount, 2u);

  const auto& shot = device.atDraw.back();
  EXPECT_EQ(shot.render.at(D3DRS_ZENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(shot.render.at(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(shot.render.at(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
  EXPECT_EQ(shot.render.at(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
  EXPECT_EQ(shot.render.at(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
  EXPECT_EQ(shot.stage.at({0, D3DTSS_COLOROP}), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(shot.stage.at({0, D3DTSS_ALPHAOP}), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(shot.stage.at({0, D3DTSS_ADDRESSU}), static_cast<DWORD>(D3DTADDRESS_CLAMP));
  EXPECT_EQ(shot.stage.at({0, D3DTSS_MINFILTER}), static_cast<DWORD>(D3DTEXF_LINEAR));
  // The strip is drawn with the engine's no-light shader, not the depth-tint one.
  EXPECT_EQ(shot.vertexShader, kNoLightHandle);
  EXPECT_NE(shot.texture, nullptr);

  // After the frame the layer has put back counter-clockwise culling, blending off, depth on, no
  // texture and pixel shader 0.
  EXPECT_EQ(device.Render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  EXPECT_EQ(device.Render(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(device.Render(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(device.now.texture, nullptr);
  EXPECT_EQ(device.pixelShader, 0u);
}

TEST_F(TextureLightFrames, NoPictureOrNoShotDrawsNothingAndSetsNothing) {
  layer.OnShow(0);
  const float phase = Effect().m_fPhase[0];
  // With no slot chosen (-1) or a slot without a picture (9), the frame issues no draws and no
  // state calls, and the shot's phase does not advance.
  for (int slot : {-1, 9}) {  // no slot chosen; a slot without a picture
    layer.m_pPicture->SetData(0, slot);
    const int calls = device.stateCalls;
    EXPECT_EQ(Frame(0, 1.0f), 0u) << slot;
    EXPECT_EQ(device.stateCalls, calls) << slot;
  }
  EXPECT_EQ(Effect().m_fPhase[0], phase) << "the shot waits for its picture";
  layer.m_pPicture->SetData(0, 4);
  const int calls = device.stateCalls;
  // The preview never had a shot, so with the picture restored it still draws nothing and sets
  // nothing.
  EXPECT_EQ(Frame(1, 1.0f), 0u) << "the preview has no shot";
  EXPECT_EQ(device.stateCalls, calls);
}

TEST_F(TextureLightFrames, TheMatrixStackLivesFromRestoreToInvalidate) {
  // The matrix stack exists only between a restore and the next invalidate; without it a shown
  // frame draws nothing.
  EXPECT_NE(Effect().m_pMatrixStack, nullptr);
  ASSERT_EQ(layer.InvalidateDeviceObjects(&device), 0);
  EXPECT_EQ(Effect().m_pMatrixStack, nullptr);
  layer.OnShow(0);
  EXPECT_EQ(Frame(0, 1.0f), 0u) << "nothing to draw with until the next restore";
  ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
  EXPECT_NE(Effect().m_pMatrixStack, nullptr);
}

class TextureLightRestore : public picturetest::PictureEngine {};

TEST_F(TextureLightRestore, FailsWithoutTheEngineShaders) {
  // This engine has no shaders registered, so the first restore fails.
  StartEngine(sizeof(Vertex));
  CVym_TextureLight_Render layer;
  layer.SetRenderEngine(engine.get());
  layer.SetProperty(nullptr);
  EXPECT_LT(layer.RestoreDeviceObjects(&device), 0);
  ASSERT_EQ(engine->RegisterVertexShaderHandle(kPosNormText, kPosNormTextHandle), 0);
  // With only the lit shader registered the restore still fails and leaves no matrix stack.
  EXPECT_LT(layer.RestoreDeviceObjects(&device), 0);
  EXPECT_EQ(layer.m_pEffect->m_pMatrixStack, nullptr);
  // with both, the own shader comes from the library's resource or the registry
  ASSERT_EQ(engine->RegisterVertexShaderHandle(kPosNormTextNoNL, kNoLightHandle), 0);
  ASSERT_EQ(engine->RegisterVertexShaderHandle(kDepthTint, 33), 0);
  // With both engine shaders and the depth tint registered, the restore succeeds and stores each
  // handle.
  EXPECT_EQ(layer.RestoreDeviceObjects(&device), 0);
  EXPECT_EQ(layer.m_pEffect->m_dwDepthTintVS, 33u);
  EXPECT_EQ(layer.m_pEffect->m_dwPosNormTextNoNLVS, kNoLightHandle);
}

}  // namespace
