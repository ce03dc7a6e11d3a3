// The picture move layer: its values, the beat that spawns boxes into free slots, the movers'
// speed and region, the box cut to the picture and the states of both blends, driven on a
// recording device.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "DX8Shader.h"
#include "DX8w52PrimObject.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_PictureMove_Render.h"
#include "layer_device.h"
#include "picture_layer.h"
#include "win/crt.h"

namespace {

using Vertex = CDX8w52PrimObjectVertex;
using Mover = CVym_PictureMove_Render::Mover;

// Marks a mover slot as unused; a slot counts as active whenever its direction code differs from
// this value.
constexpr BYTE kFree = CVym_PictureMove_Render::kFree;

// A freshly constructed layer has every slot free; the value pointers are read only after
// SetProperty has built them, and both pos must start from the same defaults, with Add as the
// chosen blend.
TEST(PictureMoveLayer, ValuesOfTheActionAndPictureGroups) {
  CVym_PictureMove_Render layer;
  for (const auto& movers : layer.m_Mover)
    for (const Mover& mover : movers) EXPECT_EQ(mover.m_byDirection, kFree);
  layer.SetProperty(nullptr);
  picturetest::ExpectGroup(layer, "Action",
                           {{layer.m_pBrightness, "明るさ"}, {layer.m_pType, "タイプ"}, {layer.m_pSpeed, "速さ"},
                            {layer.m_pTransparent, "透明"}});
  ASSERT_EQ(layer.m_pType->GetCandidacyCount(), 2);
  EXPECT_STREQ(layer.m_pType->GetCandidacy(0), "同一平面");
  EXPECT_STREQ(layer.m_pType->GetCandidacy(1), "ランダム配置");
  ASSERT_EQ(layer.m_pTransparent->GetCandidacyCount(), 2);
  EXPECT_STREQ(layer.m_pTransparent->GetCandidacy(0), "Normal");
  EXPECT_STREQ(layer.m_pTransparent->GetCandidacy(1), "Add");
  EXPECT_TRUE(layer.m_pTransparent->IsBooleanType());
  EXPECT_FALSE(layer.m_pType->IsBooleanType());
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer.m_pBrightness->GetValue(pos), 0.5f);
    EXPECT_EQ(layer.m_pSpeed->GetValue(pos), 0.5f);
    EXPECT_EQ(layer.m_pType->GetSelectedIndex(pos), 0);
    EXPECT_EQ(layer.m_pTransparent->GetSelectedIndex(pos), 1);
  }
  picturetest::ExpectPictureValue(layer, layer.m_pPicture);
}

// A layer of an engine without a device at 120 BPM, a 256 x 128 picture in slot 4 shown on both
// pos, the picture texture made on the recording device.
class PictureMoveFrames : public picturetest::PictureEngine {
 protected:
  // The render engine is set before SetProperty and RestoreDeviceObjects. Restore must succeed,
  // which needs both vertex shaders registered. The fixture's dynamic buffers replace the layer's
  // only after the restore, so drawing goes through them.
  void SetUp() override {
    StartPictureEngine(0xFF00FF00);
    if (HasFatalFailure()) return;
    layer.SetRenderEngine(engine.get());
    layer.SetProperty(nullptr);
    ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
    layer.m_pDynamicVB = vb.get();
    layer.m_pDynamicIB = ib.get();
    layer.m_pPicture->SetData(0, 4);
    layer.m_pPicture->SetData(1, 4);
  }

  // The boxes drawn by one frame.
  std::size_t Frame(int pos, float elapsed, float time = 0.0f) {
    // Each box is one draw call, so the difference in the device's draw count is the number of
    // boxes this frame drew.
    const std::size_t before = device.draws.size();
    EXPECT_EQ(layer.Render(pos, &device, nullptr, time, elapsed), 0);
    return device.draws.size() - before;
  }
  // Counts the occupied slots among the first count entries of one pos's pool.
  int Active(int pos, int count) const {
    int active = 0;
    for (int i = 0; i < count; ++i) active += layer.m_Mover[pos][i].m_byDirection != kFree;
    return active;
  }

  CVym_PictureMove_Render layer;
};

// At 120 BPM a beat lasts 0.5 s. Frames of 0.25 s reach exactly 0.5 s after two frames, which does
// not spawn. The third frame passes 0.75 s, fills the slots and sets the counter back to zero
// rather than carrying the 0.25 s over.
TEST_F(PictureMoveFrames, ABeatAfterHalfASecondFillsTheFreeSlotsOnly) {
  layer.m_pSpeed->SetValue(0, 0.0f);  // the boxes stay where they spawn
  win::srand(5);
  EXPECT_EQ(Frame(0, 0.25f), 0u);
  EXPECT_EQ(Frame(0, 0.25f), 0u) << "exactly one beat is not yet past it";
  EXPECT_EQ(Frame(0, 0.25f), 10u);
  EXPECT_EQ(layer.m_fBeat[0], 0.0f);
  EXPECT_EQ(Active(1, CVym_PictureMove_Render::kMovers), 0) << "the preview keeps its own pool";
  EXPECT_EQ(Active(0, CVym_PictureMove_Render::kMovers), 10) << "the plane uses ten slots";

  // the sequence: direction, then z, then x, in the plane y = 0
  win::srand(5);
  // The direction code, rand() & 3, indexes this table: 0 is -x, 1 is +x, 2 is +z, 3 is -z.
  const float directions[4][3] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int i = 0; i < 10; ++i) {
    const Mover& mover = layer.m_Mover[0][i];
    const int code = win::rand() & 3;
    EXPECT_EQ(mover.m_byDirection, code);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(mover.m_fDirection[k], directions[code][k]);
    // Replaying seed 5 must give three draws per mover. z lies in [-10, 30] and x in [-5, 5]; for
    // example, a draw of 0 gives z = -10 and x = -5.
    const float z = (static_cast<float>(win::rand()) / 32767.0f - 0.5f) * 40.0f + 10.0f;
    const float x = (static_cast<float>(win::rand()) / 32767.0f - 0.5f) * 10.0f;
    EXPECT_FLOAT_EQ(mover.m_fPosition[2], z);
    EXPECT_FLOAT_EQ(mover.m_fPosition[0], x);
    EXPECT_EQ(mover.m_fPosition[1], 0.0f);
  }

  // the next beat refills the one slot that became free and leaves the others where they are
  const Mover kept = layer.m_Mover[0][7];
  // With slot 3 freed by hand, a 0.3 s frame stays under the beat and draws nine boxes. The next
  // 0.3 s frame brings the total to 0.6 s, so only slot 3 is refilled while the stopped slot 7
  // keeps its place.
  layer.m_Mover[0][3].m_byDirection = kFree;
  EXPECT_EQ(Frame(0, 0.3f), 9u);
  EXPECT_EQ(Frame(0, 0.3f), 10u);
  EXPECT_NE(layer.m_Mover[0][3].m_byDirection, kFree);
  EXPECT_EQ(layer.m_Mover[0][7].m_fPosition[0], kept.m_fPosition[0]);
  EXPECT_EQ(layer.m_Mover[0][7].m_fPosition[2], kept.m_fPosition[2]);
}

// The scattered type on the preview fills all hundred slots on one beat, within |x| ≤ 10, |y| ≤ 5
// and z in [-10, 30].
TEST_F(PictureMoveFrames, ScatteredBoxesFillAHundredSlotsInTheirBox) {
  layer.m_pSpeed->SetValue(1, 0.0f);
  layer.m_pType->SetValue(1, 1);
  EXPECT_EQ(Frame(1, 0.6f), 100u);
  for (const Mover& mover : layer.m_Mover[1]) {
    EXPECT_LE(std::abs(mover.m_fPosition[0]), 10.0f);
    EXPECT_LE(std::abs(mover.m_fPosition[1]), 5.0f);
    EXPECT_LE(std::abs(mover.m_fPosition[2] - 10.0f), 20.0f);
  }
  // back to the plane: the pool stays, only its first ten move and are drawn
  layer.m_pType->SetValue(1, 0);
  // The speed is set back so movement would show; slot 99 lies outside the plane's first ten and
  // must stay untouched.
  layer.m_pSpeed->SetValue(1, 0.5f);
  const Mover last = layer.m_Mover[1][99];
  // The expected count uses Active(1, 10) rather than 10, since a box in the first ten may leave
  // the region during this short frame.
  EXPECT_EQ(Frame(1, 0.01f), static_cast<std::size_t>(Active(1, 10)));
  EXPECT_EQ(layer.m_Mover[1][99].m_fPosition[0], last.m_fPosition[0]);
  EXPECT_EQ(layer.m_Mover[1][99].m_fPosition[2], last.m_fPosition[2]);
  EXPECT_EQ(layer.m_Mover[1][99].m_byDirection, last.m_byDirection);

  // a device restore frees every mover of both pos
  ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
  // The restore frees the pools of both pos and clears their beat counters.
  EXPECT_EQ(Active(0, 100) + Active(1, 100), 0);
  EXPECT_EQ(layer.m_fBeat[1], 0.0f);
}

// At speed 0.5 a box moves 50 units a second, 2.5 units per 0.05 s frame. Starting from (0, 0,
// 10), it reaches the x border at ±10 after 0.2 s and the z borders at 30 or -10 after 0.4 s.
TEST_F(PictureMoveFrames, AtSpeedHalfABoxCrossesFiftyUnitsASecondAndLeavesTheRegion) {
  layer.m_fBeat[0] = -100.0f;  // no beat during the run
  const struct {
    BYTE code;
    float direction[3];
    float seconds;  // from (0, 0, 10) to the border
  } cases[] = {{0, {-1, 0, 0}, 0.2f}, {1, {1, 0, 0}, 0.2f}, {2, {0, 0, 1}, 0.4f}, {3, {0, 0, -1}, 0.4f}};
  for (const auto& c : cases) {
    Mover& mover = layer.m_Mover[0][0];
    mover = Mover{{0.0f, 0.0f, 10.0f}, {c.direction[0], c.direction[1], c.direction[2]}, c.code};
    EXPECT_EQ(Frame(0, 0.05f), 1u);
    // Only one of x and z changes per direction, so their sum checks the 2.5 unit step for all
    // four codes.
    EXPECT_FLOAT_EQ(mover.m_fPosition[0] + mover.m_fPosition[2], 10.0f + 2.5f * (c.direction[0] + c.direction[2]));
    float moved = 0.05f;
    // The loop stops 0.06 s short of the border time, keeping the box inside. For code 0 it runs
    // two more frames, to x = -7.5. The 0.1 s frame then moves the box to -12.5, past -10, so it
    // is freed and not drawn.
    while (moved < c.seconds - 0.06f) {
      EXPECT_EQ(Frame(0, 0.05f), 1u) << int(c.code) << " at " << moved;
      moved += 0.05f;
    }
    EXPECT_EQ(Frame(0, 0.1f), 0u) << int(c.code);
    EXPECT_EQ(mover.m_byDirection, kFree);
  }
}

// The 256 x 128 picture gives a box with half extents 1, 0.5 and 1, and texture coordinates up to
// u = 1 and v = 0.5. Each box is six faces of four vertices and two triangles: 24 vertices and 12
// triangles.
TEST_F(PictureMoveFrames, TheBoxShowsTheWholePictureOnEachFaceAtItsExtents) {
  layer.m_pSpeed->SetValue(0, 0.0f);
  ASSERT_GT(Frame(0, 0.6f, 0.7f), 0u);
  const Vertex* box = Drawn<Vertex>();
  float extent[3] = {0, 0, 0}, u = 0, v = 0;
  for (int i = 0; i < 24; ++i) {
    for (int k = 0; k < 3; ++k) extent[k] = std::max(extent[k], std::abs((&box[i].p.x)[k]));
    u = std::max(u, box[i].tu);
    v = std::max(v, box[i].tv);
  }
  EXPECT_FLOAT_EQ(extent[0], 1.0f);
  EXPECT_FLOAT_EQ(extent[1], 0.5f);
  EXPECT_FLOAT_EQ(extent[2], 1.0f);
  EXPECT_FLOAT_EQ(u, 1.0f);
  EXPECT_FLOAT_EQ(v, 0.5f);
  const auto& draw = device.draws.back();
  EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(draw.numVertices, 24u);
  EXPECT_EQ(draw.primCount, 12u);

  // each box at its place through the fixed camera, in the colour of the brightness
  const layertest::StateDevice::Snapshot& shot = device.atDraw.back();
  // Slot 9 is the last spawned, so it is the last draw, and its snapshot holds that box's
  // transform.
  const Mover& mover = layer.m_Mover[0][9];
  D3DXMATRIXA16 world, view, projection, wvp;
  D3DXMatrixTranslation(&world, mover.m_fPosition[0], mover.m_fPosition[1], mover.m_fPosition[2]);
  const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  // Without a viewport the aspect ratio is 1. The camera sits at z = -10, looking at the origin.
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 6, 1.0f, 0.1f, 500.0f);  // no viewport: aspect 1
  CDX8Shader::Make_WORLDVIEWPROJ(wvp, world, view, projection);
  for (int k = 0; k < 16; ++k)
    EXPECT_NEAR(shot.constants[SHADER_CV_WORLDVIEWPROJ * 4 + k], static_cast<const float*>(wvp)[k], 1e-4f) << k;
  // With the default brightness of 0.5, the colour constant is 0.5 on each channel and 0 in alpha.
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(shot.constants[SHADER_CV_COLOR * 4 + k], 0.5f);
  EXPECT_EQ(shot.constants[SHADER_CV_COLOR * 4 + 3], 0.0f);
  // The light follows the render time t as the normalised vector (sin t, _, -1). For t = 0.7, sin
  // t ≈ 0.644 gives a length factor ≈ 0.841, so x ≈ 0.542 and z ≈ -0.841.
  const float light = 1.0f / std::sqrt(std::sin(0.7f) * std::sin(0.7f) + 1.0f);
  EXPECT_NEAR(shot.constants[SHADER_CV_LIGHT_DIRECTION * 4 + 0], std::sin(0.7f) * light, 1e-5f);
  EXPECT_NEAR(shot.constants[SHADER_CV_LIGHT_DIRECTION * 4 + 2], -light, 1e-5f);
  EXPECT_EQ(shot.vertexShader, kPosNormTextHandle);
  EXPECT_NE(shot.texture, nullptr);
}

// Add blends one plus one with no depth test or culling, and clamps the texture. Normal turns
// blending and alpha off and tests and writes depth.
TEST_F(PictureMoveFrames, AddGlowsThroughEverythingAndNormalIsOpaqueWithTheZTest) {
  layer.m_pSpeed->SetValue(0, 0.0f);
  ASSERT_GT(Frame(0, 0.6f), 0u);
  const auto add = device.atDraw.back();
  EXPECT_EQ(add.render.at(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(add.render.at(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
  EXPECT_EQ(add.render.at(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
  EXPECT_EQ(add.render.at(D3DRS_ZENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(add.render.at(D3DRS_ZWRITEENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(add.render.at(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
  EXPECT_EQ(add.stage.at({0, D3DTSS_ALPHAOP}), static_cast<DWORD>(D3DTOP_SELECTARG2));
  EXPECT_EQ(add.stage.at({0, D3DTSS_COLOROP}), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(add.stage.at({0, D3DTSS_ADDRESSU}), static_cast<DWORD>(D3DTADDRESS_CLAMP));

  layer.m_pTransparent->SetValue(0, 0);
  ASSERT_GT(Frame(0, 0.01f), 0u);
  const auto normal = device.atDraw.back();
  EXPECT_EQ(normal.render.at(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(normal.render.at(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(normal.render.at(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(normal.stage.at({0, D3DTSS_ALPHAOP}), static_cast<DWORD>(D3DTOP_DISABLE));

  // after the frame: blending off, culling and depth as the next layer expects, no texture
  EXPECT_EQ(device.Render(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(device.Render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  EXPECT_EQ(device.Render(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(device.now.texture, nullptr);
  EXPECT_EQ(device.pixelShader, 0u);
}

TEST_F(PictureMoveFrames, NoPictureDrawsNothingAndSpawnsNothing) {
  // Without a usable picture nothing is drawn and no beat spawns, even after two 0.6 s frames.
  for (int slot : {-1, 9}) {  // no slot chosen; a slot without a picture
    layer.m_pPicture->SetData(0, slot);
    EXPECT_EQ(Frame(0, 0.6f), 0u) << slot;
    EXPECT_EQ(Active(0, 100), 0) << slot;
  }
  // The counter still reaches 1.2 s, so once the picture returns, even a 0.01 s frame spawns the
  // ten plane boxes.
  EXPECT_GT(layer.m_fBeat[0], 1.0f) << "the beat keeps counting";
  layer.m_pPicture->SetData(0, 4);
  EXPECT_EQ(Frame(0, 0.01f), 10u) << "the waiting beat spawns with the picture back";
}

class PictureMoveRestore : public picturetest::PictureEngine {};

// Restore returns a negative result until both vertex shader handles are registered, then keeps
// each handle.
TEST_F(PictureMoveRestore, FailsUntilBothShadersAreRegistered) {
  StartEngine(sizeof(Vertex));
  CVym_PictureMove_Render layer;
  layer.SetRenderEngine(engine.get());
  layer.SetProperty(nullptr);
  EXPECT_LT(layer.RestoreDeviceObjects(&device), 0);
  ASSERT_EQ(engine->RegisterVertexShaderHandle(kPosNormText, kPosNormTextHandle), 0);
  EXPECT_LT(layer.RestoreDeviceObjects(&device), 0);
  ASSERT_EQ(engine->RegisterVertexShaderHandle(kPosNormTextNoNL, kNoLightHandle), 0);
  EXPECT_EQ(layer.RestoreDeviceObjects(&device), 0);
  EXPECT_EQ(layer.m_dwPosNormTextVS, kPosNormTextHandle);
  EXPECT_EQ(layer.m_dwPosNormTextNoNLVS, kNoLightHandle);
}

}  // namespace
