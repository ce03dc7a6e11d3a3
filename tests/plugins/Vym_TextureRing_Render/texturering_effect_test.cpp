// The rings of the texture ring layer on a recording device: the ring's strip, the anchors,
// the camera, the drift and the sound follower.
#include <cmath>

#include "DX8DynamicVB.h"
#include "DX8w52PrimObject.h"
#include "TextureRingEffect.h"
#include "Vym_TextureRing_Render.h"
#include "layer_device.h"
#include "win/crt.h"

namespace {

// Each recorded draw snapshots 16 floats starting at constant register 3, so one draw's matrix can
// be compared after later draws have overwritten those registers.
struct PrimitiveDraw {
  D3DPRIMITIVETYPE type;
  UINT start, count;
  std::vector<float> wvp;  // c3..c6 at the draw
};

// Logs every draw together with the cull mode in force at that moment, so the tests can tell the
// state during the draws from the state Render leaves behind.
class RingDevice : public layertest::StateDevice {
 public:
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
    prims.push_back({type, start, count, std::vector<float>(C(3), C(3) + 16)});
    cullAtDraw.push_back(Render(D3DRS_CULLMODE));
    return D3D_OK;
  }
  std::vector<PrimitiveDraw> prims;
  std::vector<DWORD> cullAtDraw;
};

class TextureRingEffectTest : public testing::Test {
 protected:
  void SetUp() override {
    // The buffer holds 4096 vertices of 20 bytes, the stride the effect is expected to set.
    vb = std::make_unique<DX8DynamicVB>(&device, 0, 4096u * 20u);
    effect.m_pDynamicVB = vb.get();
    // Both positions get speed and diameter 0.5, and the expected drift, radius and camera numbers
    // below are computed from these values.
    for (int pos = 0; pos < 2; ++pos) {
      effect.m_fSpeed[pos] = 0.5f;
      effect.m_fDiameter[pos] = 0.5f;
    }
  }
  // Render writes the frame's camera into view, which the camera test reads back after the last
  // frame.
  void Frames(int pos, int count, float elapsed = 0.05f) {
    for (int i = 0; i < count; ++i) effect.Render(pos, &device, view, projection, 0.0f, elapsed);
  }
  // Reads the vertices back by viewing the fake buffer's raw bytes as an array of textured
  // vertices, offset by the start vertex.
  const CDX8w52PrimObjectTexVertex* Vertices(UINT start) const {
    const auto* fake = static_cast<testsupport::FakeVB*>(vb->m_pVB);
    return reinterpret_cast<const CDX8w52PrimObjectTexVertex*>(fake->bytes.data()) + start;
  }

  RingDevice device;
  std::unique_ptr<DX8DynamicVB> vb;
  CTextureRingEffect effect;
  D3DXMATRIXA16 view, projection;
};

TEST(TextureRingLine, AnnulusOfOneStripWithTheWidthOfATextureRepeat) {
  CTextureRingLine line;
  // With five points, m_pPoints[1] is at (0, 1) and m_pPoints[4] is back at (1, 0), so consecutive
  // points are a quarter turn apart.
  line.SetUp(5, 2.0f, 1.0f);
  // the last point closes the circle
  EXPECT_NEAR(line.m_pPoints[4].x, 1.0f, 1e-6f);
  EXPECT_NEAR(line.m_pPoints[4].y, 0.0f, 1e-5f);
  EXPECT_NEAR(line.m_pPoints[1].x, 0.0f, 1e-6f);
  EXPECT_NEAR(line.m_pPoints[1].y, 1.0f, 1e-6f);
  // Radius 2 × 2π / 5 points / 0.125 ≈ 20.11. SetVExtent(0.5) halves this to ≈ 10.05, and
  // SetRadius(1) halves it again to ≈ 5.03.
  const float width = 2.0f * 2.0f * D3DX_PI / 5.0f / 0.125f;
  EXPECT_NEAR(line.m_fWidth, width, 1e-4f);
  line.SetVExtent(0.5f);
  EXPECT_NEAR(line.m_fWidth, width / 2.0f, 1e-4f);
  line.SetRadius(1.0f);
  EXPECT_NEAR(line.m_fWidth, width / 4.0f, 1e-4f);

  line.m_fUOffset = 0.3f;
  CDX8w52PrimObjectTexVertex v[10];
  // Two vertices per point, outer edge first, so the five points fill all ten entries.
  line.Generate(v, nullptr, 20, PRIMVERTEX_POSTEX);
  const float half = line.m_fWidth / 2.0f;
  // point 1, (0, 1): outer then inner, u along the rim, v across it
  EXPECT_NEAR(v[2].p.y, 1.0f + half, 1e-5f);
  EXPECT_NEAR(v[3].p.y, 1.0f - half, 1e-5f);
  EXPECT_NEAR(v[2].p.z, 0.0f, 1e-6f);
  // u is the point index times 0.125 plus the scroll offset: 1 × 0.125 + 0.3 = 0.425.
  EXPECT_NEAR(v[2].tu, 0.125f + 0.3f, 1e-6f);
  EXPECT_NEAR(v[3].tu, 0.125f + 0.3f, 1e-6f);
  EXPECT_EQ(v[2].tv, 0.0f);
  // v runs from 0 on the outer edge to the V extent set above (0.5) on the inner edge.
  EXPECT_EQ(v[3].tv, 0.5f);
}

TEST(TextureRingEffectSetUp, RingsAndAnchorsFromTheProcessGenerator) {
  // The generator is reseeded after the three reads, so the constructor draws the same three
  // values for the first anchor.
  win::srand(5);
  const int first = win::rand(), second = win::rand(), third = win::rand();
  win::srand(5);
  CTextureRingEffect effect;
  EXPECT_EQ(effect.m_Ring[0].GetPolyLineNum(), 64);
  EXPECT_EQ(effect.m_Ring[1].GetPolyLineNum(), 32);
  EXPECT_EQ(effect.m_Ring[0].m_fRadius, 0.0f);
  EXPECT_EQ(effect.m_Ring[1].m_fRadius, 1.0f);
  ASSERT_EQ(effect.m_vAnchor[0].size(), 30u);
  ASSERT_EQ(effect.m_vAnchor[1].size(), 16u);
  // Each anchor coordinate is rand × 10 / 32767, which keeps it in 0..10.
  EXPECT_FLOAT_EQ(effect.m_vAnchor[0][0].x, first * 10.0f / 32767.0f);
  EXPECT_FLOAT_EQ(effect.m_vAnchor[0][0].y, second * 10.0f / 32767.0f);
  EXPECT_FLOAT_EQ(effect.m_vAnchor[0][0].z, third * 10.0f / 32767.0f);
  for (const auto& anchors : effect.m_vAnchor)
    for (const D3DXVECTOR3& a : anchors)
      for (float c : {a.x, a.y, a.z}) {
        EXPECT_GE(c, 0.0f);
        EXPECT_LE(c, 10.0f);
      }
}

TEST_F(TextureRingEffectTest, OneStripGeneratedOnceAndDrawnAtEveryAnchor) {
  const struct {
    int pos;
    size_t draws;
    UINT triangles;
  } rows[] = {{0, 30, 126}, {1, 16, 62}};
  for (const auto& row : rows) {
    device.prims.clear();
    device.cullAtDraw.clear();
    const auto* fake = static_cast<testsupport::FakeVB*>(vb->m_pVB);
    const size_t locks = fake->locks.size();
    // Copied before the frame because Render moves the anchors.
    std::vector<D3DXVECTOR3> anchors = effect.m_vAnchor[row.pos];
    Frames(row.pos, 1);
    ASSERT_EQ(device.prims.size(), row.draws) << row.pos;
    EXPECT_EQ(fake->locks.size(), locks + 1) << "generated once";
    // The lock covers triangles + 2 vertices of 20 bytes each; for position 0 that is 128 × 20 =
    // 2560 bytes.
    EXPECT_EQ(fake->locks.back().size, row.triangles * 20 + 40);
    for (size_t i = 0; i < row.draws; ++i) {
      EXPECT_EQ(device.prims[i].type, D3DPT_TRIANGLESTRIP);
      EXPECT_EQ(device.prims[i].start, device.prims[0].start);
      EXPECT_EQ(device.prims[i].count, row.triangles);
      EXPECT_EQ(device.cullAtDraw[i], static_cast<DWORD>(D3DCULL_NONE));
      // each copy sits at its anchor as it was before this frame's drift
      D3DXMATRIXA16 world, expected;
      D3DXMatrixTranslation(&world, anchors[i].x, anchors[i].y, anchors[i].z);
      D3DXMatrixMultiply(&expected, &world, &view);
      D3DXMatrixMultiply(&expected, &expected, &projection);
      // The expected matrix is world × view × projection, transposed to the layout found in
      // c3..c6.
      D3DXMatrixTranspose(&expected, &expected);
      for (int e = 0; e < 16; ++e) EXPECT_NEAR(device.prims[i].wvp[e], expected.m[e / 4][e % 4], 1e-3f) << i;
    }
    // Culling is off only during the draws and is back to counter-clockwise once the frame ends.
    EXPECT_EQ(device.Render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(device.streamStride, 20u);
  }
  // the light comes from the viewer
  EXPECT_FLOAT_EQ(device.C(15)[2], -1.0f);
}

TEST_F(TextureRingEffectTest, CameraSwingsAndTheAnchorsDriftWithTheSpeed) {
  std::vector<D3DXVECTOR3> anchors = effect.m_vAnchor[0];
  // Four frames of 0.25 s move the angle to 1, the u offset by 0.025 a frame to 0.1, and the
  // anchors by (0.5, 0.3, 0.7) in all.
  Frames(0, 4, 0.25f);  // k = 0.25 a frame: a = 1
  EXPECT_NEAR(effect.m_fAngle[0], 1.0f, 1e-6f);
  EXPECT_NEAR(effect.m_Ring[0].m_fUOffset, 0.1f, 1e-6f);
  for (size_t i = 0; i < anchors.size(); ++i) {
    EXPECT_NEAR(effect.m_vAnchor[0][i].x, anchors[i].x + 0.5f, 1e-4f);
    EXPECT_NEAR(effect.m_vAnchor[0][i].y, anchors[i].y + 0.3f, 1e-4f);
    EXPECT_NEAR(effect.m_vAnchor[0][i].z, anchors[i].z + 0.7f, 1e-4f);
  }
  // the view of the last frame: a = 1, looking at the ring's radius as it was then
  const float a = 1.0f;
  // In silence the radius is (diameter + 0.1) × 0.3 × 2 = 0.36.
  const float radius = (0.5f + 0.1f) * 0.3f * 2.0f;  // silence
  const D3DXVECTOR3 eye(std::cos(0.25f * a), std::sin(0.4f * a), -4.0f * std::sin(0.3f * a));
  const D3DXVECTOR3 at(0.5f * radius * std::sin(a / 2), 0.5f * radius * std::cos(a / 2), 0.5f * radius * std::sin(a / 2));
  const D3DXVECTOR3 up(0, 1, 0);
  D3DXMATRIXA16 expected;
  D3DXMatrixLookAtLH(&expected, &eye, &at, &up);
  for (int e = 0; e < 16; ++e) EXPECT_NEAR(view.m[e / 4][e % 4], expected.m[e / 4][e % 4], 1e-5f);
  // the preview keeps its own angle and anchors
  EXPECT_EQ(effect.m_fAngle[1], 0.0f);

  // speed 0 freezes camera, drift, scroll and follower
  effect.m_fSpeed[0] = 0.0f;
  // A full sound level is set so that a still follower shows the freeze rather than a lack of
  // sound.
  effect.m_fSoundLevel = 1.0f;
  anchors = effect.m_vAnchor[0];
  const float level = effect.m_fSmoothLevel[0];
  Frames(0, 5);
  EXPECT_NEAR(effect.m_fAngle[0], 1.0f, 1e-6f);
  EXPECT_NEAR(effect.m_Ring[0].m_fUOffset, 0.1f, 1e-6f);
  EXPECT_EQ(effect.m_fSmoothLevel[0], level);
  for (size_t i = 0; i < anchors.size(); ++i) EXPECT_EQ(effect.m_vAnchor[0][i], anchors[i]);
}

TEST_F(TextureRingEffectTest, RingsSwellWithTheSoundAndSettleInSilence) {
  for (int pos = 0; pos < 2; ++pos) {
    Frames(pos, 1);
    // 0.6 × 0.6 = 0.36, the same silent radius the camera test uses.
    EXPECT_NEAR(effect.m_Ring[pos].m_fRadius, 0.6f * 0.6f, 1e-6f) << "silence: (diameter + 0.1) x 0.6";
    effect.m_fSoundLevel = 0.8f;
    // Six seconds at level 0.8 bring the follower above 0.7, but it never overshoots the level.
    Frames(pos, 60, 0.1f);
    EXPECT_GT(effect.m_fSmoothLevel[pos], 0.7f);
    EXPECT_LE(effect.m_fSmoothLevel[pos], 0.8f);
    // With sound the radius becomes (diameter + 0.1) × (level + 0.3) × 2, which is the silent
    // formula with level 0.
    EXPECT_NEAR(effect.m_Ring[pos].m_fRadius, 0.6f * (effect.m_fSmoothLevel[pos] + 0.3f) * 2.0f, 1e-5f);
    // the width follows the radius
    EXPECT_NEAR(effect.m_Ring[pos].m_fWidth,
                effect.m_Ring[pos].m_fRadius * 2.0f * D3DX_PI / effect.m_Ring[pos].GetPolyLineNum() / 0.125f, 1e-4f);
    effect.m_fSoundLevel = 0.0f;
    // Thirty seconds of silence return the radius to within 0.001 of 0.36.
    Frames(pos, 300, 0.1f);
    EXPECT_NEAR(effect.m_Ring[pos].m_fRadius, 0.36f, 1e-3f);
    effect.m_fSoundLevel = 0.0f;
  }
  // a frame that would step past the follower's end cuts it to zero, never below
  effect.m_fSmoothLevel[0] = 0.5f;
  effect.m_fSpeed[0] = 5.0f;
  // Speed 5 over a whole second is a step far larger than the remaining 0.5.
  Frames(0, 1, 1.0f);
  EXPECT_EQ(effect.m_fSmoothLevel[0], 0.0f);
}

TEST_F(TextureRingEffectTest, WithoutRoomInTheBufferNothingIsDrawnButTheRingsMoveOn) {
  // Every lock fails, so the effect gets no room to write its strip.
  static_cast<testsupport::FakeVB*>(vb->m_pVB)->failLocks = true;
  const D3DXVECTOR3 anchor = effect.m_vAnchor[0][0];
  EXPECT_EQ(effect.Render(0, &device, view, projection, 0.0f, 0.1f), 0);
  EXPECT_TRUE(device.prims.empty());
  // The drift is applied even though the draw was abandoned.
  EXPECT_GT(effect.m_vAnchor[0][0].x, anchor.x);
  // and without any buffer (before a restore)
  effect.m_pDynamicVB = nullptr;
  EXPECT_EQ(effect.Render(1, &device, view, projection, 0.0f, 0.1f), 0);
  EXPECT_TRUE(device.prims.empty());
}

TEST(TextureRingColor, ThreeBandsOverAFloorTimesFourTimesTheBrightness) {
  std::vector<float> s(512, 0.0f);
  // One nonzero bin is set in each of three separate ranges of the 512-bin spectrum.
  s[96] = 1.0f;
  s[224] = 0.5f;
  s[384] = 0.25f;
  const struct {
    const float* spectrum;
    float brightness;
    D3DXCOLOR want;
  } rows[] = {
      {nullptr, 1.0f, D3DXCOLOR(0.4f, 0.4f, 0.4f, 1.0f)},
      {s.data(), 1.0f, D3DXCOLOR(2.0f, 1.0f, 0.8f, 1.0f)},
      {s.data(), 0.5f, D3DXCOLOR(1.0f, 0.5f, 0.4f, 1.0f)},
      {s.data(), 0.0f, D3DXCOLOR(0.0f, 0.0f, 0.0f, 1.0f)},
  };
  for (const auto& row : rows) {
    const D3DXCOLOR c = CVym_TextureRing_Render::RingColor(row.spectrum, row.brightness);
    EXPECT_NEAR(c.r, row.want.r, 1e-5f);
    EXPECT_NEAR(c.g, row.want.g, 1e-5f);
    EXPECT_NEAR(c.b, row.want.b, 1e-5f);
    EXPECT_EQ(c.a, 1.0f);
  }
}

}  // namespace
