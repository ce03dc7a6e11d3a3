// The GWire layer on a headless device, loaded through the plug-in manager from a flow file with
// the blur mixer and fed a sound track: its shaders and font, the grid against a hidden layer and
// spreading with the sound, the head-up lines, the line figures and their colour.
#include <string>
#include <vector>

#include "DX8AdvancedFont.h"
#include "GWireEffect.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Vym_GWire_Render.h"
#include "layer_engine.h"

namespace {

using layertest::GlowingPixels;

constexpr float kElapsed = 0.05f;

int Channel(DWORD p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// Pixels that differ at all: a head-up line is small on a 64 x 64 target.
int Differing(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
  return n;
}

// Lit pixels within 8 pixels of the picture's edges.
int Rim(const std::vector<DWORD>& picture) {
  const int size = static_cast<int>(enginetest::kSize);
  int lit = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const bool rim = x < 8 || y < 8 || x >= size - 8 || y >= size - 8;
      lit += rim && layertest::Brightness(picture[static_cast<std::size_t>(y * size + x)]) > 30;
    }
  return lit;
}

class GWireProgram : public layertest::SoundLayerProgram {
 protected:
  GWireProgram() : SoundLayerProgram(GWIRE_FLOW_FILE, "GWire", 2) {}
  void SetUp() override {
    SoundLayerProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    wire = static_cast<CVym_GWire_Render*>(SoundLayerProgram::layer);
    effect = wire->m_pEffect;
  }

  // count frames of pos moving on by kElapsed; the picture of the last.
  std::vector<DWORD> Run(int pos, int count) {
    for (int i = 0; i < count; ++i) {
      now += kElapsed;
      Frame(pos, now, kElapsed);
    }
    return capture.pixels;
  }
  // A frame of pos that moves nothing: the same state drawn again.
  std::vector<DWORD> Still(int pos) {
    Frame(pos, now, 0.0f);
    return capture.pixels;
  }
  // The same frame with the head-up lines and without them.
  int HeadUpPixels(int pos) {
    const std::vector<DWORD> with = Still(pos);
    void* font = effect->m_pSlot[1];
    effect->m_pSlot[1] = nullptr;
    const std::vector<DWORD> without = Still(pos);
    effect->m_pSlot[1] = font;
    return Differing(with, without);
  }

  CVym_GWire_Render* wire = nullptr;
  CGWireEffect* effect = nullptr;
  float now = 1.0f;
};

TEST_F(GWireProgram, ShadersAndFontComeFromTheEngine) {
  const struct {
    const char* guid;
    int slot;
  } rows[] = {{"B9DA6C2B-2366-4491-98CA-FC9F820F95CD", 0}, {"ACBE82B2-561E-42e1-BD3D-43D269643CFE", 1}};
  for (const auto& row : rows) {
    DWORD handle = 0;
    EXPECT_EQ(engine->QueryShaderHandle(row.guid, &handle), S_OK) << row.guid;
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(effect->m_dwShader[row.slot], handle) << row.guid;
  }
  ASSERT_NE(wire->m_pFont, nullptr);
  EXPECT_EQ(effect->m_pSlot[1], wire->m_pFont);
  EXPECT_EQ(effect->m_pSlot[0], static_cast<void*>(engine->GetArcBall()));
  EXPECT_STREQ(wire->m_pFont->m_szFace, "Arial");
  EXPECT_EQ(wire->m_pFont->GetFontHeight(), 16u);
  EXPECT_EQ(wire->m_pFont->m_dwTexWidth, 256u);
  EXPECT_EQ(wire->m_pFont->m_dwTexHeight, 16u);
  EXPECT_NE(effect->m_pDynamicVB, nullptr);
  EXPECT_NE(effect->m_pDynamicIB, nullptr);

  // a lost device: shaders and buffers come back, and the grid is drawn again
  ResetDevice();
  EXPECT_EQ(effect->m_pSlot[1], wire->m_pFont);
  EXPECT_GT(GlowingPixels(Run(0, 2)), 0);

  // the font goes with the device objects and the next start fetches it again
  ASSERT_EQ(engine->InvalidateDeviceObjects(device), 0);
  ASSERT_EQ(engine->DeleteDeviceObjects(device), 0);
  EXPECT_EQ(wire->m_pFont, nullptr);
  EXPECT_EQ(effect->m_pSlot[1], nullptr);
  Restore();
  ASSERT_NE(wire->m_pFont, nullptr);
  EXPECT_EQ(effect->m_pSlot[1], wire->m_pFont);
  EXPECT_GT(HeadUpPixels(0), 10);
}

TEST_F(GWireProgram, GridShowsAgainstAHiddenLayerAndSpreadsWithTheSound) {
  layer->Show(0, false);
  EXPECT_EQ(GlowingPixels(Run(0, 4)), 0);
  layer->Show(0, true);

  engine->SetBPM(1);             // no beat within the test: the camera stays at (0, 0, -10)
  effect->m_pSlot[1] = nullptr;  // the figure alone
  const std::vector<DWORD> quiet = Run(0, 12);
  EXPECT_EQ(effect->m_fLevel[0], 0.0f);
  EXPECT_GT(GlowingPixels(quiet), 0) << "in silence every cube stands on one point";
  EXPECT_EQ(Rim(quiet), 0) << "one cube in the middle of the view";

  Loud();
  const std::vector<DWORD> loud = Run(0, 30);
  EXPECT_GT(engine->GetSoundCurrentLevel(), 10000);
  EXPECT_GT(effect->m_fLevel[0], 0.3f);
  EXPECT_GT(Rim(loud), 40) << "the cubes spread apart to the edges of the view";
  EXPECT_TRUE(effect->m_vEye[0] == D3DXVECTOR3(0.0f, 0.0f, -10.0f));

  // in the quiet the follower lets the grid fall together again
  Silent();
  const std::vector<DWORD> after = Run(0, 60);  // 0.9 a frame: three seconds to fall below 1 %
  EXPECT_EQ(engine->GetSoundCurrentLevel(), 0);
  EXPECT_LT(effect->m_fLevel[0], 0.01f);
  EXPECT_EQ(Rim(after), 0);
}

TEST_F(GWireProgram, HeadUpLinesShowOnBothPosInTheGridOnly) {
  for (int pos = 0; pos < 2; ++pos) {
    Run(pos, 3);
    EXPECT_GT(HeadUpPixels(pos), 10) << "pos " << pos;
  }
  EXPECT_GT(wire->m_pFont->m_TextSize.cx, 16);
  for (int type = 1; type < 3; ++type) {
    wire->m_pType->SetValue(0, type);
    Run(0, 1);
    EXPECT_EQ(HeadUpPixels(0), 0) << "type " << type;
  }
}

TEST_F(GWireProgram, LineFiguresInTheColourAndBrightnessOfTheirPos) {
  wire->m_pColor->SetColor(0, D3DXCOLOR(1.0f, 0.0f, 0.0f, 0.0f));
  std::vector<DWORD> pictures[3];
  for (int type = 0; type < 3; ++type) {
    wire->m_pType->SetValue(0, type);
    pictures[type] = Run(0, 1);
    if (type == 0) continue;  // the grid's head-up lines are white
    EXPECT_GT(GlowingPixels(pictures[type]), 40) << "type " << type;
    int red = 0;
    for (DWORD p : pictures[type]) {
      EXPECT_LE(Channel(p, 8) + Channel(p, 0), 4) << "type " << type;
      red += Channel(p, 16) > 100;
    }
    EXPECT_GT(red, 20) << "type " << type;
  }
  // the type shows at the next frame
  EXPECT_GT(Differing(pictures[1], pictures[2]), 100);
  EXPECT_GT(Differing(pictures[0], pictures[1]), 100);

  // the line figures move with the time alone; brightness 0 puts them out
  const std::vector<DWORD> chords = Still(0);
  EXPECT_GT(Differing(chords, Run(0, 4)), 20);
  wire->m_pBrightness->SetValue(0, 0.0f);
  EXPECT_EQ(GlowingPixels(Run(0, 1)), 0);
  wire->m_pType->SetValue(0, 1);
  EXPECT_EQ(GlowingPixels(Run(0, 1)), 0);
  // the preview keeps its own values
  EXPECT_GT(GlowingPixels(Run(1, 1)), 0);
}

}  // namespace
