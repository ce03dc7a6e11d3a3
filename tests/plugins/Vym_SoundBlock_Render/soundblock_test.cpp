// The sound block layer: its values, the boxes it writes, the history it scrolls from the
// spectrum, its cameras and its states, driven on a recording device.
#include <cmath>
#include <cstring>
#include <memory>

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Vym_SoundBlock_Render.h"
#include "layer_device.h"

namespace {

using layertest::StateDevice;
using Vertex = CDX8w52PrimObjectVertex;

// The layer with its protected box writer in reach.
class Layer : public CVym_SoundBlock_Render {
 public:
  using CVym_SoundBlock_Render::MakeCube;
};

const char* const kPosNormText = "B9DA6C2B-2366-4491-98CA-FC9F820F95CD";
const char* const kPosNormTextNoNL = "ACBE82B2-561E-42e1-BD3D-43D269643CFE";

// A layer of an engine without a device, its spectrum written by the test.
class SoundBlockFrames : public layertest::EngineWithoutDevice {
 protected:
  void SetUp() override {
    StartEngine(sizeof(Vertex));
    layer.SetRenderEngine(engine.get());
    layer.SetProperty(nullptr);
    ASSERT_EQ(engine->RegisterVertexShaderHandle(kPosNormText, 77), 0);
    ASSERT_EQ(engine->RegisterVertexShaderHandle(kPosNormTextNoNL, 78), 0);
    ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
    EXPECT_EQ(layer.m_dwPosNormTextVS, 77u);
    layer.m_pDynamicVB = vb.get();
    layer.m_pDynamicIB = ib.get();
  }

  float* Spectrum() { return engine->GetSoundFFTLevel(); }
  void Frame(int pos, float elapsed = 0.05f) { ASSERT_EQ(layer.Render(pos, &device, nullptr, 0.0f, elapsed), 0); }
  const Vertex* Drawn() const { return EngineWithoutDevice::Drawn<Vertex>(); }
  const WORD* DrawnIndices() const {
    const auto* fake = static_cast<testsupport::FakeIB*>(ib->m_pIB);
    return reinterpret_cast<const WORD*>(fake->bytes.data()) + device.draws.back().startIndex;
  }
  // The top of the box of row r, column c (its fifth face).
  float TopOf(int r, int c) const { return Drawn()[(r * 15 + c) * 20 + 16].p.y; }

  Layer layer;
};

TEST(SoundBlockLayer, ValuesOfTheParameterGroup) {
  CVym_SoundBlock_Render layer;
  layer.SetProperty(nullptr);
  CQelParameter* group = layer.QueryParameter("Parameter");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetValueNum(), 7);
  const struct {
    const char* name;
    BYTE kind;
    float value;  // floats only
  } rows[] = {{"カメラ", 2, 0}, {"高さ", 1, 0.5f},      {"ブロック", 1, 0.5f}, {"基準高", 1, 0.1f},
              {"カメラ速度", 1, 0.5f}, {"色", 3, 0}, {"透明", 2, 0}};
  for (int i = 0; i < 7; ++i) {
    CQelValueBase* value = group->GetVariable(i);
    EXPECT_STREQ(value->GetPropertyName(), rows[i].name);
    EXPECT_EQ(value->GetVariableType(), rows[i].kind) << rows[i].name;
    if (rows[i].kind != 1) continue;
    for (int pos = 0; pos < 2; ++pos)
      EXPECT_EQ(static_cast<CQel_FloatValue*>(value)->GetValue(pos), rows[i].value) << rows[i].name;
  }
  const char* cameras[] = {"周りを回転", "周りを回転(遠方)", "真上から見下ろす", "ランダム飛行"};
  ASSERT_EQ(layer.m_pCamera->GetCandidacyCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(layer.m_pCamera->GetCandidacy(i), cameras[i]);
  EXPECT_FALSE(layer.m_pCamera->IsBooleanType());
  ASSERT_EQ(layer.m_pTransparent->GetCandidacyCount(), 2);
  EXPECT_STREQ(layer.m_pTransparent->GetCandidacy(0), "Normal");
  EXPECT_STREQ(layer.m_pTransparent->GetCandidacy(1), "Add");
  EXPECT_TRUE(layer.m_pTransparent->IsBooleanType());
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer.m_pCamera->GetSelectedIndex(pos), 0);
    EXPECT_EQ(layer.m_pTransparent->GetSelectedIndex(pos), 0);
    EXPECT_TRUE(layer.m_pColor->GetColor(pos) == D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f));
  }
  EXPECT_EQ(layer.GetActionStatus(), 2);  // it follows the sound
}

TEST(SoundBlockLayer, BoxHasFiveFacesOfFourVerticesWithoutABottom) {
  Layer layer;
  Vertex vertices[20];
  WORD indices[30];
  Vertex* v = vertices;
  WORD* i = indices;
  int counter = 8;
  const float x = 1, z = 2, sx = 3, sz = 4, h = 5;
  layer.MakeCube(x, z, sx, sz, h, counter, v, i);
  EXPECT_EQ(v, vertices + 20);
  EXPECT_EQ(i, indices + 30);
  EXPECT_EQ(counter, 28);

  const struct {
    float p[4][3];
    D3DXVECTOR3 n;
  } faces[5] = {
      {{{x, 0, z}, {x, 0, z + sz}, {x, h, z}, {x, h, z + sz}}, {-1, 0, 0}},
      {{{x, 0, z + sz}, {x + sx, 0, z + sz}, {x, h, z + sz}, {x + sx, h, z + sz}}, {0, 0, 1}},
      {{{x + sx, h, z}, {x + sx, h, z + sz}, {x + sx, 0, z}, {x + sx, 0, z + sz}}, {1, 0, 0}},
      {{{x, h, z}, {x + sx, h, z}, {x, 0, z}, {x + sx, 0, z}}, {0, 0, -1}},
      {{{x, h, z}, {x, h, z + sz}, {x + sx, h, z}, {x + sx, h, z + sz}}, {0, -1, 0}},
  };
  for (int f = 0; f < 5; ++f) {
    for (int k = 0; k < 4; ++k) {
      const Vertex& got = vertices[4 * f + k];
      EXPECT_EQ(got.p, D3DXVECTOR3(faces[f].p[k][0], faces[f].p[k][1], faces[f].p[k][2])) << f << "," << k;
      EXPECT_EQ(got.n, faces[f].n) << f;
      // the texture spans the field's 64 x 64 units, v growing towards -z
      EXPECT_FLOAT_EQ(got.tu, (got.p.x + 32) / 64) << f;
      EXPECT_FLOAT_EQ(got.tv, 1 - (got.p.z + 32) / 64) << f;
    }
    const WORD base = static_cast<WORD>(8 + 4 * f);
    const WORD want[6] = {base, WORD(base + 1), WORD(base + 3), base, WORD(base + 3), WORD(base + 2)};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(indices[6 * f + k], want[k]) << f << "," << k;
  }
}

TEST_F(SoundBlockFrames, FieldOfBoxesFromTheSpectrumRows) {
  for (int k = 0; k < 16; ++k) Spectrum()[3 + 12 * k] = 0.01f * static_cast<float>(k + 1);
  Spectrum()[4] = 9.0f;  // a bin between the sampled ones is never read
  Frame(0);
  ASSERT_EQ(device.draws.size(), 1u);
  const testsupport::DrawRecord& draw = device.draws[0];
  EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(draw.numVertices, 4500u);
  EXPECT_EQ(draw.primCount, 2250u);
  EXPECT_EQ(device.streamStride, 32u);
  EXPECT_EQ(device.streamVB, vb->m_pVB);
  EXPECT_EQ(device.indices, ib->m_pIB);
  EXPECT_EQ(device.now.vertexShader, 77u);
  EXPECT_EQ(device.pixelShader, 0u);

  // height = 高さ x history x 200 + 基準高 x 10; row 0 is the newest spectrum row, the rest silent
  for (int c = 0; c < 15; ++c) EXPECT_NEAR(TopOf(0, c), 0.5f * 0.01f * (c + 1) * 200 + 1, 1e-4f) << c;
  EXPECT_FLOAT_EQ(TopOf(1, 0), 1.0f);
  EXPECT_FLOAT_EQ(TopOf(14, 14), 1.0f);
  // boxes of 4 x "ブロック" on a grid of 4 from -32, the last box ending at index 4499
  EXPECT_EQ(Drawn()[0].p, D3DXVECTOR3(-32, 0, -32));
  EXPECT_EQ(Drawn()[(14 * 15 + 14) * 20 + 19].p, D3DXVECTOR3(24 + 2, TopOf(14, 14), 24 + 2));
  EXPECT_EQ(DrawnIndices()[2249 * 3 + 2], 4498);  // the last triangle: v, v + 3, v + 2 of box 224

  // the next frame draws further along the ring, from its own base vertex
  Frame(0);
  EXPECT_EQ(device.baseVertex, 4500u);
  EXPECT_EQ(device.draws.back().startIndex, 6750u);
  EXPECT_NEAR(TopOf(1, 3), 0.5f * 0.04f * 200 + 1, 1e-4f);  // the row moved back by one
}

TEST_F(SoundBlockFrames, HistoryScrollsOnlyOnTheOutput) {
  for (int frame = 0; frame < 17; ++frame) {
    for (int k = 0; k < 16; ++k) Spectrum()[3 + 12 * k] = static_cast<float>(frame * 100 + k);
    Frame(0);
  }
  // row r holds the spectrum of r frames ago; the oldest rows have dropped out
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) EXPECT_EQ(layer.m_fHistory[r][c], static_cast<float>((16 - r) * 100 + c));

  // a preview-only layer shows a frozen history
  Spectrum()[3] = 12345.0f;
  Frame(1);
  Frame(1);
  EXPECT_EQ(layer.m_fHistory[0][0], 1600.0f);
  EXPECT_EQ(layer.m_fHistory[1][0], 1500.0f);
  EXPECT_EQ(device.draws.size(), 19u);  // the preview is drawn all the same
}

TEST_F(SoundBlockFrames, SilenceWithoutBaseHeightLeavesEveryBoxFlat) {
  layer.m_pBaseHeight->SetValue(0, 0.0f);
  layer.m_pHeight->SetValue(0, 1.0f);
  for (int frame = 0; frame < 16; ++frame) Frame(0);
  const Vertex* drawn = Drawn();
  for (UINT i = 0; i < 4500; ++i) ASSERT_EQ(drawn[i].p.y, 0.0f) << i;
}

TEST_F(SoundBlockFrames, CamerasByTheirIndex) {
  const float p = 1.2f;
  const struct {
    int camera;
    D3DXVECTOR3 eye;
  } rows[] = {
      {0, {-80 * std::sin(p / 2), 10 * std::sin(0.7f * p) + 30, -80 * std::cos(p / 2)}},
      {1, {-180 * std::sin(p / 2), 30 * std::sin(0.7f * p) + 60, -180 * std::cos(p / 2)}},
      {2, {-0.1f, 100, 0.1f}},
      {3, {-70 * std::sin(1.3f * p), 10 * std::sin(1.7f * p) + 35, -30 * std::cos(1.5f * p)}},
  };
  for (const auto& row : rows) {
    layer.m_pCamera->SetValue(0, static_cast<BYTE>(row.camera));
    layer.OnShow(0);
    layer.m_pCameraSpeed->SetValue(0, 1.0f);
    Frame(0, 0.6f);  // phase += speed x elapsed x 2
    ASSERT_FLOAT_EQ(layer.m_fCameraPhase[0], p);

    D3DXMATRIXA16 world, view, projection, wvp;
    D3DXMatrixIdentity(&world);
    if (row.camera == 3) D3DXMatrixRotationZ(&world, p);
    const D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &row.eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 6, 4.0f / 3.0f, 0.1f, 500.0f);
    CDX8Shader::Make_WORLDVIEWPROJ(wvp, world, view, projection);
    const std::vector<float>& c = device.atDraw.back().constants;
    for (int k = 0; k < 16; ++k)
      EXPECT_NEAR(c[SHADER_CV_WORLDVIEWPROJ * 4 + k], static_cast<const float*>(wvp)[k], 1e-4f)
          << "camera " << row.camera << " element " << k;
    // the light turns with the world of the flight
    D3DXVECTOR3 light(0.7f, 0.5f, 0.4f), local;
    D3DXMATRIXA16 inverse;
    D3DXMatrixInverse(&inverse, nullptr, &world);
    D3DXVec3TransformNormal(&local, &light, &inverse);
    D3DXVec3Normalize(&local, &local);
    EXPECT_NEAR(c[SHADER_CV_LIGHT_DIRECTION * 4 + 0], -local.x, 1e-5f) << row.camera;
    EXPECT_NEAR(c[SHADER_CV_LIGHT_DIRECTION * 4 + 1], -local.y, 1e-5f) << row.camera;
  }
}

TEST_F(SoundBlockFrames, CameraStandsStillAtSpeedZeroAndRestartsWhenShown) {
  layer.m_pCameraSpeed->SetValue(0, 0.0f);
  for (int frame = 0; frame < 5; ++frame) Frame(0);
  EXPECT_EQ(layer.m_fCameraPhase[0], 0.0f);
  const D3DXVECTOR3 eye = CVym_SoundBlock_Render::CameraEye(0, 0.0f);
  EXPECT_NEAR(eye.x, 0.0f, 1e-6f);
  EXPECT_NEAR(eye.y, 30.0f, 1e-6f);
  EXPECT_NEAR(eye.z, -80.0f, 1e-6f);

  // pos 1 runs at its own speed; showing it, or a device restore, starts it again
  Frame(1, 0.25f);
  EXPECT_FLOAT_EQ(layer.m_fCameraPhase[1], 0.25f);
  layer.Show(1, true);
  EXPECT_EQ(layer.m_fCameraPhase[1], 0.0f);
  Frame(1, 0.25f);
  ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
  EXPECT_EQ(layer.m_fCameraPhase[1], 0.0f);
}

TEST_F(SoundBlockFrames, ColourAndAdditiveDrawing) {
  layer.m_pColor->SetColor(1, D3DXCOLOR(0.25f, 0.5f, 0.75f, 1.0f));
  layer.m_pTransparent->SetValue(1, 1);
  Frame(1);
  Frame(0);
  ASSERT_EQ(device.atDraw.size(), 2u);
  const StateDevice::Snapshot& add = device.atDraw[0];
  EXPECT_EQ(add.constants[SHADER_CV_COLOR * 4 + 0], 0.25f);
  EXPECT_EQ(add.constants[SHADER_CV_COLOR * 4 + 2], 0.75f);
  EXPECT_EQ(add.render.at(D3DRS_ZENABLE), 0u);
  EXPECT_EQ(add.render.at(D3DRS_ZWRITEENABLE), 0u);
  EXPECT_EQ(add.render.at(D3DRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(add.render.at(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
  EXPECT_EQ(add.render.at(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
  EXPECT_EQ(add.stage.at({0, D3DTSS_COLOROP}), static_cast<DWORD>(D3DTOP_SELECTARG2));
  EXPECT_EQ(add.stage.at({0, D3DTSS_COLORARG2}), static_cast<DWORD>(D3DTA_DIFFUSE));
  EXPECT_EQ(add.texture, nullptr);

  // "Normal" draws with the depth test of the states before it, and blending off
  const StateDevice::Snapshot& normal = device.atDraw[1];
  EXPECT_EQ(normal.render.at(D3DRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(normal.render.at(D3DRS_ZENABLE), 1u);
  EXPECT_EQ(normal.constants[SHADER_CV_COLOR * 4 + 3], 0.0f);
  EXPECT_EQ(device.Render(D3DRS_ZWRITEENABLE), 1u);
}

TEST_F(SoundBlockFrames, BuffersThatCannotHoldTheFieldDrawNothing) {
  // a vertex buffer one vertex short, then an index buffer one index short
  auto smallVB = std::make_unique<DX8DynamicVB>(&device, 0, 4499u * 32u);
  layer.m_pDynamicVB = smallVB.get();
  Frame(0);
  EXPECT_TRUE(device.draws.empty());
  auto smallIB = std::make_unique<DX8DynamicIB>(&device, 6749u);
  layer.m_pDynamicVB = vb.get();
  layer.m_pDynamicIB = smallIB.get();
  Frame(0);
  EXPECT_TRUE(device.draws.empty());
  EXPECT_FALSE(vb->m_bLocked);  // the vertex lock was given back
  EXPECT_FALSE(static_cast<testsupport::FakeVB*>(vb->m_pVB)->locked);
  // the history still scrolled: the show goes on when the buffers are back
  layer.m_pDynamicIB = ib.get();
  Frame(0);
  EXPECT_EQ(device.draws.size(), 1u);
  // after a device loss the buffers are the engine's to make again
  layer.InvalidateDeviceObjects(&device);
  EXPECT_EQ(layer.m_pDynamicVB, nullptr);
  Frame(0);
  EXPECT_EQ(device.draws.size(), 1u);
}

TEST(SoundBlockLayer, RestoreNeedsBothEngineShaders) {
  soundtest::TempDir dir;
  StateDevice device;
  for (int registered = 0; registered < 2; ++registered) {
    CQelRenderEngine engine(dir.path().c_str(), "MSG");
    ASSERT_EQ(engine.Initilization(nullptr), 0);
    CVym_SoundBlock_Render layer;
    layer.SetRenderEngine(&engine);
    layer.SetProperty(nullptr);
    // only the first of the two, or none
    if (registered) engine.RegisterVertexShaderHandle(kPosNormText, 5);
    EXPECT_LT(layer.RestoreDeviceObjects(&device), 0) << registered;
  }
}

}  // namespace
