// The movie layer on a recording device: its values, the shapes it writes, the play position it
// advances through real clips, the states of a draw, and its failures.
#include <cmath>
#include <memory>
#include <string>

#include "DX8Shader.h"
#include "DX8w52PrimObject.h"
#include "QelMovieManager.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_Movie_Render.h"
#include "clip_maker.h"
#include "layer_device.h"
#include "w52DX8ShowGrabManager.h"

namespace {

using Vertex = CDX8w52PrimObjectTexVertex;
// The vertex shader handle is registered under this name in SetUp, and RestoreDeviceObjects is
// expected to find it there and store 55 in m_dwFlatBillboardVS.
const char* const kFlatBillboard = "6A0ED57E-E437-43d8-A336-B64E17CDE38B";
// Play positions count ten million ticks per movie second, so kSecond / 2 is half a second of the
// movie.
constexpr LONGLONG kSecond = 10000000;

// The engine's work texture in memory (1024 x 512), whose lock can be made to fail.
struct WorkTexture : testsupport::MemoryTexture {
  // The texture is larger than either clip (64 x 48 and 320 x 240), so a frame fits in its
  // top-left corner. The largest texture coordinates are then the frame size over the texture
  // size, for example 320 / 1024 = 0.3125 and 240 / 512 = 0.46875.
  WorkTexture() : MemoryTexture(1024, 512) {}
};

class MovieClips : public layertest::EngineWithoutDevice {
 protected:
  // The clips are made once for the whole suite. ten.avi has 50 frames at 5 per second, which is
  // 10 s with a frame every 0.2 s, so its last frame starts at 9.8 s.
  static void SetUpTestSuite() {
    clips = testclip::TempDir("movie_layer");
    // ten seconds at 5 frames a second, the 320 x 240 picture of the shape table
    ASSERT_TRUE(testclip::MakeClip(Clip("ten.avi"), {64, 48, 50, 5, "rawvideo"}));
    // qvga.avi is the 320 x 240 clip registered in slot 1, and its height over its width gives the
    // flat quad's aspect.
    ASSERT_TRUE(testclip::MakeClip(Clip("qvga.avi"), {320, 240, 3, 30, "mjpeg"}));
    ASSERT_TRUE(testclip::MakeWave(Clip("sound.wav"), 0.5));
  }
  // The temporary clip folder goes away after the last test of the suite.
  static void TearDownTestSuite() { std::filesystem::remove_all(clips); }
  static std::string Clip(const char* name) { return (clips / name).string(); }

  // The shader handle is registered before RestoreDeviceObjects so that restore can look it up.
  // The two clips take movie slots 0 and 1, which Play selects by number.
  void SetUp() override {
    StartEngine(CVym_Movie_Render::kStride);
    ASSERT_EQ(engine->RegisterVertexShaderHandle(kFlatBillboard, 55), 0);
    CQelMovieManager* movies = engine->GetMovieManager();
    ASSERT_NE(movies, nullptr);
    ASSERT_EQ(movies->RegisterMovie(0, Clip("ten.avi").c_str()), 0);
    ASSERT_EQ(movies->RegisterMovie(1, Clip("qvga.avi").c_str()), 0);
    layer = std::make_unique<CVym_Movie_Render>();
    layer->SetRenderEngine(engine.get());
    // SetProperty builds the parameter groups and values that the tests later read and set.
    layer->SetProperty(nullptr);
    ASSERT_EQ(layer->RestoreDeviceObjects(&device), 0);
    EXPECT_EQ(layer->m_dwFlatBillboardVS, 55u);
    // The buffers and the work texture are set after restore, so that draws go to the fixture's
    // recording buffers and the frame lands in the memory texture whose pixels WorkPixel reads.
    layer->m_pDynamicVB = vb.get();
    layer->m_pDynamicIB = ib.get();
    layer->m_pWorkTexture = &work;
    layer->m_uiWorkWidth = work.desc.Width;
    layer->m_uiWorkHeight = work.desc.Height;
    layer->m_WorkFormat = work.desc.Format;
  }
  void TearDown() override {
    layer.reset();
    EngineWithoutDevice::TearDown();
  }

  // Draws one pos on the recording device; by default the time is 0 and 0.05 s has passed since
  // the last frame.
  HRESULT Frame(int pos, float time = 0.0f, float elapsed = 0.05f) {
    return layer->Render(pos, &device, nullptr, time, elapsed);
  }
  // Stores a movie slot in the pos's media value and marks it changed, so the next Render opens
  // that movie.
  void Play(int slot, int pos = 0) {
    layer->m_pMovie->SetData(pos, slot);
    layer->m_pMovie->MarkChange(pos);
  }
  const Vertex* Drawn() const { return EngineWithoutDevice::Drawn<Vertex>(); }
  const WORD* DrawnIndices() const {
    const auto* fake = static_cast<testsupport::FakeIB*>(ib->m_pIB);
    return reinterpret_cast<const WORD*>(fake->bytes.data()) + device.draws.back().startIndex;
  }
  // Reads the memory row by row with the texture width as the stride. In a 16-bit format each
  // DWORD holds two pixels, so x and y address DWORDs, not pixels.
  DWORD WorkPixel(int x, int y) const { return work.pixels[static_cast<std::size_t>(y) * work.desc.Width + x]; }

  static inline std::filesystem::path clips;
  WorkTexture work;
  std::unique_ptr<CVym_Movie_Render> layer;
};

// Checks both pos (0 and 1) of every value in the Display group against its name, its kind (1
// float, 2 choice), its default and its list of choices.
TEST(MovieLayer, ValuesOfTheDisplayGroup) {
  CVym_Movie_Render layer;
  layer.SetProperty(nullptr);
  CQelParameter* group = layer.QueryParameter("Display");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetValueNum(), 5);
  const struct {
    const char* name;
    BYTE kind;
    float value;
    std::vector<const char*> candidates;
  } rows[] = {{"表示", 2, 0, {"デフォルト", "中段３列表示", "キューブ", "キューブ拡張"}},
              {"明るさ", 1, 1.0f, {}},
              {"再生速度", 1, 0.25f, {}},
              {"合成", 2, 0, {"加算", "逆減算"}},
              {"テンポに同期", 2, 0, {"no", "yes"}}};
  for (int i = 0; i < 5; ++i) {
    CQelValueBase* value = group->GetVariable(i);
    SCOPED_TRACE(rows[i].name);
    EXPECT_STREQ(value->GetPropertyName(), rows[i].name);
    ASSERT_EQ(value->GetVariableType(), rows[i].kind);
    for (int pos = 0; pos < 2; ++pos) {
      if (rows[i].kind == 1) {
        EXPECT_EQ(static_cast<CQel_FloatValue*>(value)->GetValue(pos), rows[i].value);
        continue;
      }
      auto* e = static_cast<CQel_EnumValue*>(value);
      EXPECT_EQ(e->GetSelectedIndex(pos), 0);
      EXPECT_TRUE(e->IsChange(pos)) << "the default is seen by the first frame";
      ASSERT_EQ(e->GetCandidacyCount(), rows[i].candidates.size());
      for (std::size_t c = 0; c < rows[i].candidates.size(); ++c)
        EXPECT_STREQ(e->GetCandidacy(static_cast<int>(c)), rows[i].candidates[c]);
    }
  }
  // Tempo sync has exactly the two choices no/yes and counts as a boolean; the four-way display
  // choice does not.
  EXPECT_TRUE(layer.m_pTempoSync->IsBooleanType());
  EXPECT_FALSE(layer.m_pDisplay->IsBooleanType());
  CQelParameter* media = layer.QueryParameter("COMMONMOVIE");
  ASSERT_NE(media, nullptr);
  ASSERT_EQ(media->GetValueNum(), 1);
  EXPECT_STREQ(media->GetVariable(0)->GetPropertyName(), "AVIMOVIE1");
  // Media values are type 0; subtype 1 is the movie kind, next to subtype 2 used by the model
  // layer.
  EXPECT_EQ(media->GetVariable(0)->GetVariableType(), 0);
  EXPECT_EQ(media->GetVariable(0)->GetVariableSubType(), 1);
  // -1 means no movie until Play stores a slot.
  EXPECT_EQ(layer.m_pMovie->GetData(0), -1);
  EXPECT_EQ(layer.m_pMovie->GetData(1), -1);
  // The shape stays -1 until a frame reads the display choice.
  EXPECT_EQ(layer.m_iShape[0], -1);
  EXPECT_EQ(layer.m_iShape[1], -1);
}

// A cube of half-size 2 has six faces, each with 4 vertices and 2 triangles, so 24 vertices and 36
// indices. The expansion pushes every vertex of a face out along that face's normal: at 7, face
// 0's first vertex moves from (-2,-2,-2) to (-2,-2,-9).
TEST(MovieLayer, CubeFacesMoveOutAlongTheirNormals) {
  CVym_Movie_Render layer;
  // These are pos 1's texture extents for a 320 x 240 frame in the 1024 x 512 texture. They become
  // the largest u and v on every face.
  layer.m_fUSize[1] = 0.3125f;
  layer.m_fVSize[1] = 0.46875f;
  const float normals[6][3] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  const float first[6][3] = {{-2, -2, -2}, {2, -2, -2}, {2, -2, 2}, {-2, -2, 2}, {-2, 2, -2}, {-2, -2, 2}};
  const float last[6][3] = {{2, 2, -2}, {2, 2, 2}, {-2, 2, 2}, {-2, 2, -2}, {2, 2, 2}, {2, -2, -2}};
  for (float e : {0.0f, 7.0f}) {
    Vertex v[24];
    WORD idx[36];
    layer.GenerateCube(1, v, idx, e);
    for (int f = 0; f < 6; ++f) {
      SCOPED_TRACE(testing::Message() << "face " << f << " expansion " << e);
      for (int k = 0; k < 3; ++k) {
        // Reads x, y and z as an array, which relies on the three components of p lying next to
        // each other.
        EXPECT_FLOAT_EQ((&v[4 * f].p.x)[k], first[f][k] + e * normals[f][k]);
        EXPECT_FLOAT_EQ((&v[4 * f + 3].p.x)[k], last[f][k] + e * normals[f][k]);
      }
      // The corners run (0,V), (0,0), (U,V), (U,0), so the first corner of each face takes the
      // bottom-left of the frame.
      const float uv[4][2] = {{0, 0.46875f}, {0, 0}, {0.3125f, 0.46875f}, {0.3125f, 0}};
      for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(v[4 * f + c].tu, uv[c][0]);
        EXPECT_FLOAT_EQ(v[4 * f + c].tv, uv[c][1]);
      }
      // Each face is split into triangles 0-1-2 and 1-3-2 of its own four vertices.
      const int order[6] = {0, 1, 2, 1, 3, 2};
      for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[6 * f + i], 4 * f + order[i]);
    }
  }
  // without indices only the vertices are written
  Vertex v[24];
  // With a null index pointer the vertices are still written in full: v[23] is the last vertex of
  // face 5, at x = 2.
  layer.GenerateCube(1, v, nullptr, 0.0f);
  EXPECT_FLOAT_EQ(v[23].p.x, 2.0f);
}

// The layer has no engine and the device pointer is null.
TEST(MovieLayer, InitWithoutTheWorkTextureFails) {
  CVym_Movie_Render layer;
  EXPECT_EQ(layer.InitDeviceObjects(nullptr), E_FAIL);
}

// Clearing the device's misc caps removes blend-operation support, and a second restore then greys
// out the blend choice.
TEST_F(MovieClips, RestoreWithoutBlendOperationsTurnsTheBlendChoiceOff) {
  EXPECT_TRUE(layer->m_pBlend->IsAvailable());
  device.miscCaps = 0;
  ASSERT_EQ(layer->RestoreDeviceObjects(&device), 0);
  EXPECT_FALSE(layer->m_pBlend->IsAvailable());
  CVym_Movie_Render lonely;  // no engine: no shader to find
  lonely.SetProperty(nullptr);
  // Any failing HRESULT is accepted here, not only E_FAIL.
  EXPECT_LT(lonely.RestoreDeviceObjects(&device), 0);
}

// The quad spans x from -1 to 1. Its height follows the frame's aspect: 2 x 240 / 320 = 1.5.
TEST_F(MovieClips, FlatPictureSpansTheWidthAndKeepsTheAspect) {
  Play(1);
  ASSERT_EQ(Frame(0), 0);
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(layer->m_iFrameWidth[0], 320);
  EXPECT_EQ(layer->m_iFrameHeight[0], 240);
  EXPECT_EQ(device.draws[0].numVertices, 4u);
  EXPECT_EQ(device.draws[0].primCount, 2u);
  float minX = 9, maxX = -9, minY = 9, maxY = -9, maxU = 0, maxV = 0;
  for (int i = 0; i < 4; ++i) {
    const Vertex& v = Drawn()[i];
    minX = std::min(minX, v.p.x), maxX = std::max(maxX, v.p.x);
    minY = std::min(minY, v.p.y), maxY = std::max(maxY, v.p.y);
    maxU = std::max(maxU, v.tu), maxV = std::max(maxV, v.tv);
  }
  EXPECT_FLOAT_EQ(minX, -1.0f);
  EXPECT_FLOAT_EQ(maxX, 1.0f);
  EXPECT_FLOAT_EQ(maxY - minY, 1.5f);
  EXPECT_FLOAT_EQ(maxU, 320.0f / 1024.0f);
  EXPECT_FLOAT_EQ(maxV, 240.0f / 512.0f);
  // identity into c3-c6: the quad is the target's own space
  const auto& at = device.atDraw.back();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(at.constants[(3 + r) * 4 + c], r == c ? 1.0f : 0.0f);
  // the frame was copied into the top-left corner, upright: red over blue
  EXPECT_EQ(work.lockedRect.right, 320);
  EXPECT_EQ(work.lockedRect.bottom, 240);
  const DWORD top = WorkPixel(10, 10), bottom = WorkPixel(10, 230);
  // In the 32-bit format, bits 16-23 are red and bits 0-7 are blue. The top of the frame must be
  // mostly red and the bottom mostly blue, which shows the frame was not flipped.
  EXPECT_GT((top >> 16) & 0xFF, 150u);
  EXPECT_LT(top & 0xFF, 60u);
  EXPECT_GT(bottom & 0xFF, 150u);
  EXPECT_LT((bottom >> 16) & 0xFF, 60u);
  EXPECT_EQ(WorkPixel(400, 10), 0u) << "outside the frame the texture is untouched";
}

// Shape 0 is one flat quad and shape 1 is three quads in a row. Shapes 2 and 3 are the 24-vertex
// cube; only shape 3 turns culling off while it draws. 0xDEADBEEF stands for no cull mode recorded
// at the draw.
TEST_F(MovieClips, ShapesDrawTheirGeometry) {
  Play(0);
  const struct {
    BYTE shape;
    size_t draws;
    UINT vertices, triangles;
    DWORD cullDuring;
  } rows[] = {{0, 1, 4, 2, 0xDEADBEEF}, {1, 3, 4, 2, 0xDEADBEEF}, {2, 1, 24, 12, 0xDEADBEEF}, {3, 1, 24, 12, D3DCULL_NONE}};
  for (const auto& row : rows) {
    SCOPED_TRACE(int(row.shape));
    layer->m_pDisplay->SetValue(0, row.shape);
    layer->m_pDisplay->MarkChange(0);
    device.draws.clear();
    device.atDraw.clear();
    // With the cull mode erased, any cull value seen at the draw must have been set by this frame.
    device.now.render.erase(D3DRS_CULLMODE);
    ASSERT_EQ(Frame(0, 1.0f), 0);
    EXPECT_EQ(layer->m_iShape[0], row.shape);
    ASSERT_EQ(device.draws.size(), row.draws);
    EXPECT_EQ(device.draws[0].numVertices, row.vertices);
    EXPECT_EQ(device.draws[0].primCount, row.triangles);
    const auto& at = device.atDraw[0];
    EXPECT_EQ(at.vertexShader, 55u);
    EXPECT_EQ(at.texture, &work);
    // The picture is drawn with depth testing off and additive blending (ONE, ONE) over what is
    // already in the target.
    EXPECT_EQ(at.render.at(D3DRS_ZENABLE), FALSE);
    EXPECT_EQ(at.render.at(D3DRS_ALPHABLENDENABLE), TRUE);
    EXPECT_EQ(at.render.at(D3DRS_SRCBLEND), D3DBLEND_ONE);
    EXPECT_EQ(at.render.at(D3DRS_DESTBLEND), D3DBLEND_ONE);
    const auto cull = at.render.find(D3DRS_CULLMODE);
    EXPECT_EQ(cull == at.render.end() ? 0xDEADBEEF : cull->second, row.cullDuring);
    EXPECT_EQ(at.stage.at({0, D3DTSS_COLOROP}), D3DTOP_MODULATE);
    EXPECT_EQ(at.stage.at({0, D3DTSS_ADDRESSU}), D3DTADDRESS_CLAMP);
    // The colour constant carries the brightness of 1.0 in its first component and 0 in alpha.
    EXPECT_FLOAT_EQ(at.constants[SHADER_CV_COLOR * 4], 1.0f);
    EXPECT_FLOAT_EQ(at.constants[SHADER_CV_COLOR * 4 + 3], 0.0f);
    // restored after the draw
    EXPECT_EQ(device.Render(D3DRS_ALPHABLENDENABLE), FALSE);
    EXPECT_EQ(device.Render(D3DRS_ZENABLE), TRUE);
    EXPECT_EQ(device.Render(D3DRS_BLENDOP), D3DBLENDOP_ADD);
    EXPECT_EQ(device.now.texture, nullptr);
    if (row.shape == 3) {
      // After drawing the expanded cube, culling goes back to counter-clockwise.
      EXPECT_EQ(device.Render(D3DRS_CULLMODE), D3DCULL_CCW);
    }
  }
  // the row of three is translated to x = -2, 0, 2: the first vertex lands left, middle, right
  layer->m_pDisplay->SetValue(0, 1);
  layer->m_pDisplay->MarkChange(0);
  device.atDraw.clear();
  ASSERT_EQ(Frame(0), 0);
  ASSERT_EQ(device.atDraw.size(), 3u);
  float x[3];
  for (int i = 0; i < 3; ++i) {
    const float* m = &device.atDraw[i].constants[3 * 4];  // rows of transpose(WVP): row 0 gives clip x
    const float* w = &device.atDraw[i].constants[6 * 4];
    // The translation column over w gives the clip-space x of the object origin. The quads are
    // translated to x = -2, 0 and 2, so the three draws land left, in the middle and right.
    x[i] = m[3] / w[3];  // the object origin
  }
  EXPECT_LT(x[0], -0.1f);
  EXPECT_NEAR(x[1], 0.0f, 1e-5);
  EXPECT_GT(x[2], 0.1f);
}

// Drawn()[0] is the first vertex of face 0, whose z is -2 minus the expansion. The expansion
// follows a sine of the time: at 3π/2 the sine is -1 and z is -2 (closed); at π/2 it is 7 and z is
// -9, and one full period later the same.
TEST_F(MovieClips, ExpandedCubeClosesWhenTheSineIsAtItsLowest) {
  Play(0);
  layer->m_pDisplay->SetValue(0, 3);
  const struct {
    float time;
    float z;  // the front face's z
  } rows[] = {{3.0f * 3.14159265f / 2.0f, -2.0f}, {3.14159265f / 2.0f, -9.0f}, {3.14159265f / 2.0f + 6.2831853f, -9.0f}};
  for (const auto& row : rows) {
    ASSERT_EQ(Frame(0, row.time), 0);
    EXPECT_NEAR(Drawn()[0].p.z, row.z, 1e-4) << row.time;
  }
}

TEST_F(MovieClips, BlendOperationFollowsTheChoice) {
  Play(0);
  for (BYTE blend : {0, 1}) {
    layer->m_pBlend->SetValue(0, blend);
    device.atDraw.clear();
    ASSERT_EQ(Frame(0), 0);
    ASSERT_FALSE(device.atDraw.empty());
    // Choice 0 keeps the additive operation and choice 1 selects reverse subtract.
    EXPECT_EQ(device.atDraw[0].render.at(D3DRS_BLENDOP), blend == 0 ? D3DBLENDOP_ADD : D3DBLENDOP_REVSUBTRACT);
  }
  // any index but 0 subtracts, also one that stored records carry beyond the list
  layer->m_pBlend->m_bySelected[0] = 7;
  device.atDraw.clear();
  ASSERT_EQ(Frame(0), 0);
  EXPECT_EQ(device.atDraw[0].render.at(D3DRS_BLENDOP), D3DBLENDOP_REVSUBTRACT);
}

// The speed value is scaled by four, so 0.25 plays in real time. Trace: 0.5 s at 1x gives 0.5 s,
// then 1 s. At 1.0 (4x), four frames of 0.5 s add 8 s, reaching 9 s. One more frame would reach 11
// s, past the 10 s clip, and the position goes back to 0 instead of to 1 s.
TEST_F(MovieClips, PlayPositionAdvancesWithTheSpeedAndWraps) {
  Play(0);
  layer->m_pSpeed->SetValue(0, 0.25f);  // one movie second per second
  ASSERT_EQ(Frame(0, 0.0f, 0.5f), 0);
  EXPECT_EQ(layer->m_llPlayPosition[0], kSecond / 2);
  ASSERT_EQ(Frame(0, 0.0f, 0.5f), 0);
  EXPECT_EQ(layer->m_llPlayPosition[0], kSecond);
  layer->m_pSpeed->SetValue(0, 0.0f);
  ASSERT_EQ(Frame(0, 0.0f, 0.5f), 0);  // the frame at 1 s
  // The pixel is sampled after the first frame at speed 0 and must not change over the following
  // frames.
  const DWORD frozen = WorkPixel(5, 5);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(0, 0.0f, 0.5f), 0);
  EXPECT_EQ(layer->m_llPlayPosition[0], kSecond) << "speed 0 holds the picture";
  EXPECT_EQ(WorkPixel(5, 5), frozen);
  layer->m_pSpeed->SetValue(0, 1.0f);  // four movie seconds per second
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Frame(0, 0.0f, 0.5f), 0);
  EXPECT_EQ(layer->m_llPlayPosition[0], 9 * kSecond);
  ASSERT_EQ(Frame(0, 0.0f, 0.5f), 0);
  EXPECT_EQ(layer->m_llPlayPosition[0], 0) << "past the end it starts again";
}

TEST_F(MovieClips, APositionWithoutAFrameStartsTheMovieOver) {
  Play(0);
  layer->m_pSpeed->SetValue(0, 0.25f);  // one movie second per second
  // Zero elapsed time opens the movie without moving the position.
  ASSERT_EQ(Frame(0, 0.0f, 0.0f), 0);    // opens the movie
  // The last frame starts at 9.8 s; a seek finds the nearest frame, so from 9.9 s on there is
  // none and the movie starts over there.
  layer->m_llPlayPosition[0] = 98 * kSecond / 10;
  ASSERT_EQ(Frame(0, 0.0f, 0.15f), 0);
  EXPECT_EQ(layer->m_llPlayPosition[0], 0);
  // Frames that end before the movie's length: one wait for a frame, then the start again
  // instead of the same wait on every later frame.
  layer->m_llPlayPosition[0] = 995 * kSecond / 100;
  ASSERT_EQ(Frame(0, 0.0f, 0.15f), 0);
  EXPECT_EQ(layer->m_llPlayPosition[0], 0);
  // After the restart the position advances normally again: 0.5 s at 1x.
  ASSERT_EQ(Frame(0, 0.0f, 0.5f), 0);
  EXPECT_EQ(layer->m_llPlayPosition[0], kSecond / 2) << "the frame at the start arrived";
}

// At 120 BPM one beat is 0.5 s. The speed chooses how many beats the 10 s clip lasts: 0 gives 2,
// 0.25 gives 4, 0.4 gives 8, 1.0 gives 64. At 4 beats the weight is 10 / (0.5 x 4) = 5 movie
// seconds per second.
TEST_F(MovieClips, TempoSyncPlaysTheMovieInAPowerOfTwoOfBeats) {
  Play(0);
  engine->SetBPM(120);
  ASSERT_EQ(Frame(0, 0.0f, 0.0f), 0);  // opens the movie
  const struct {
    float speed;
    float expected;  // movie seconds per second for ten seconds at 120 BPM
  } rows[] = {{0.25f, 10.0f / (0.5f * 4)}, {0.0f, 10.0f / (0.5f * 2)}, {1.0f, 10.0f / (0.5f * 64)}, {0.4f, 10.0f / (0.5f * 8)}};
  for (const auto& row : rows) {
    layer->m_pSpeed->SetValue(0, row.speed);
    EXPECT_NEAR(layer->CalcSpeedWeight(0), row.expected, 1e-3) << row.speed;
  }
  layer->m_pSpeed->SetValue(0, 0.25f);
  layer->m_pTempoSync->SetValue(0, 1);
  // Three frames of 0.5 s at weight 5 give 7.5 s; the next 0.4 s adds 2 s, reaching 9.5 s.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(0, 0.0f, 0.5f), 0);
  EXPECT_EQ(layer->m_llPlayPosition[0], 75 * kSecond / 10) << "5 movie seconds a second";
  ASSERT_EQ(Frame(0, 0.0f, 0.4f), 0);
  EXPECT_EQ(layer->m_llPlayPosition[0], 95 * kSecond / 10);
  // the end is reached after 4 beats (2 s) and the movie starts again at once: the end itself
  // has no frame to wait for
  ASSERT_EQ(Frame(0, 0.0f, 0.1f), 0);
  EXPECT_EQ(layer->m_llPlayPosition[0], 0);
  ASSERT_EQ(Frame(0, 0.0f, 0.1f), 0);
  EXPECT_EQ(layer->m_llPlayPosition[0], kSecond / 2) << "the frame at the start arrived";
  engine->SetBPM(0);
  // With a tempo of 0 the weight is 0, so tempo-synced play stands still.
  EXPECT_EQ(layer->CalcSpeedWeight(0), 0.0f) << "no tempo holds the picture";
}

TEST_F(MovieClips, ShowRestartsAndHideStopsTheMovie) {
  Play(0);
  ASSERT_EQ(Frame(0, 0.0f, 1.0f), 0);
  EXPECT_GT(layer->m_llPlayPosition[0], 0);
  Cw52DX8ShowGrabManagerCache* cache = layer->m_pGrabManager[0]->GetCurrentCache();
  ASSERT_NE(cache, nullptr);
  // The grab cache of pos 0 runs after a frame, stops on OnHide, and OnShow rewinds the position
  // to 0.
  EXPECT_EQ(cache->m_PlayState, Running);
  layer->OnHide(0);
  EXPECT_EQ(cache->m_PlayState, Stopped);
  EXPECT_GT(layer->m_llPlayPosition[0], 0) << "the position survives hiding";
  layer->OnShow(0);
  EXPECT_EQ(layer->m_llPlayPosition[0], 0);
  // an empty pos is left alone
  layer->m_llPlayPosition[1] = 5;
  layer->OnShow(1);
  layer->OnHide(1);
  EXPECT_EQ(layer->m_llPlayPosition[1], 5);
}

// Each pos keeps its own movie, frame size, play position and grab cache. Pos 1 is drawn with no
// elapsed time, so it stays at 0.
TEST_F(MovieClips, PosPlayIndependently) {
  Play(0, 0);
  Play(1, 1);
  ASSERT_EQ(Frame(0, 0.0f, 1.0f), 0);
  ASSERT_EQ(Frame(1, 0.0f, 0.0f), 0);
  EXPECT_EQ(layer->m_iFrameWidth[0], 64);
  EXPECT_EQ(layer->m_iFrameWidth[1], 320);
  EXPECT_EQ(layer->m_llPlayPosition[1], 0);
  EXPECT_NE(layer->m_pGrabManager[0]->GetCurrentCache(), layer->m_pGrabManager[1]->GetCurrentCache());
}

TEST_F(MovieClips, NothingToPlayDrawsNothing) {
  const struct {
    const char* what;
    int slot;
  } rows[] = {{"no slot", -1}, {"an empty slot", 5}, {"a slot out of range", 99}};
  for (const auto& row : rows) {
    Play(row.slot);
    device.draws.clear();
    EXPECT_EQ(Frame(0), 0) << row.what;
    EXPECT_TRUE(device.draws.empty()) << row.what;
    EXPECT_TRUE(layer->m_pGrabManager[0]->IsEmpty()) << row.what;
  }
  // a file that the grabber cannot open
  CVym_Movie_Render& l = *layer;
  EXPECT_EQ(l.SetMediaSource(0, 5), E_FAIL);
  // a shape out of the list stops the drawing of that pos
  Play(0);
  // A stored index beyond the four shapes sets the shape back to -1 and draws nothing, without an
  // error.
  layer->m_pDisplay->m_bySelected[0] = 255;
  layer->m_pDisplay->MarkChange(0);
  device.draws.clear();
  EXPECT_EQ(Frame(0), 0);
  EXPECT_EQ(layer->m_iShape[0], -1);
  EXPECT_TRUE(device.draws.empty());
}

TEST_F(MovieClips, FailedFrameLockEndsThePass) {
  Play(0);
  work.failLock = true;
  device.draws.clear();
  // A lock failure is returned as E_FAIL before any draw. Once the lock works again the next frame
  // succeeds, so the failure does not persist.
  EXPECT_EQ(Frame(0), E_FAIL);
  EXPECT_TRUE(device.draws.empty());
  work.failLock = false;
  EXPECT_EQ(Frame(0), 0);
}

TEST_F(MovieClips, SixteenBitWorkTextureTakesTheFrame) {
  Play(1);
  layer->m_WorkFormat = D3DFMT_R5G6B5;
  ASSERT_EQ(Frame(0), 0);
  // two 5-6-5 pixels per DWORD of the fake's memory: the top row is red
  const WORD first = static_cast<WORD>(WorkPixel(0, 0) & 0xFFFF);
  // In 5-6-5 the top five bits are red and the low five blue, each out of 31. The first pixel is
  // read from the low WORD.
  EXPECT_GT(first >> 11, 20);
  EXPECT_LT(first & 0x1F, 8);
}

}  // namespace
