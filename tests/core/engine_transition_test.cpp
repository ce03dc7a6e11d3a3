// The transition renderer and the root effects on a headless device: the old scene red, the new
// one green, each effect drawn at chosen points of its progress.
#include "QelEvent.h"
#include "QelTransition.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

constexpr DWORD kRed = 0xFF0000, kGreen = 0x00FF00, kBlack = 0x000000, kWhite = 0xFFFFFF;

class EngineTransition : public EngineOnDevice {
 protected:
  void SetUp() override {
    EngineOnDevice::SetUp();
    if (!engine) return;
    // in a mixer: the root effects draw over the mixers and under the engine-global layers
    TestMixer* mixer = AddMixer("M");
    scene = AddLayer("Scene", mixer);
    mixer->Show(0, true);
    scene->Show(0, true);
    Restore();
  }
  // The old scene (red) is the last plain frame; then the transition starts with the new one
  // (green) live.
  void StartWith(int type) {
    engine->SetTransitionType(0, 1.0f);
    scene->SetColor(1, 0, 0);
    Frame(0, time, 0.0f);
    engine->SetTransitionType(type, 1.0f);
    engine->StartTransition();
    scene->SetColor(0, 1, 0);
    ASSERT_EQ(engine->FrameMove(0, device, time, 0.0f), 0);
    ASSERT_TRUE(engine->IsTransitioning());
  }
  void DrawAt(float v) {
    engine->GetTransition()->SetProgress(v);
    ASSERT_EQ(engine->Render(0, device, time, 0.0f), 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }
  int Count(UINT row, DWORD colour) const {
    int n = 0;
    for (UINT x = 0; x < kSize; ++x) n += Near(capture.At(x, row), colour, 24) ? 1 : 0;
    return n;
  }

  ColorLayer* scene = nullptr;
  float time = 5.0f;
};

TEST_F(EngineTransition, EachTypeGoesFromTheOldSceneToTheNew) {
  struct Case {
    int type;
    DWORD atStart, halfway, atEnd;  // the centre pixel
  };
  const Case cases[] = {
      {1, kRed, 0x408000, kGreen}, {2, kRed, kBlack, kGreen}, {4, kRed, 0, kGreen},
      {6, kRed, 0, kGreen},        {7, kRed, kGreen, kGreen},
      // the plain draw: the fade comes from the root effect the start selected
      {8, kWhite, kWhite, kWhite}, {9, kBlack, kBlack, kBlack}, {10, kGreen, kGreen, kGreen},
  };
  for (const Case& c : cases) {
    StartWith(c.type);
    DrawAt(0.0f);
    EXPECT_TRUE(Near(capture.At(32, 32), c.atStart)) << "type " << c.type << " at 0";
    DrawAt(0.5f);
    if (c.halfway) {
      EXPECT_TRUE(Near(capture.At(32, 32), c.halfway)) << "type " << c.type << " at 0.5";
    }
    DrawAt(1.0f);
    EXPECT_TRUE(Near(capture.At(32, 32), c.atEnd)) << "type " << c.type << " at 1";
  }
}

TEST_F(EngineTransition, HalfwayPicturesShowBothScenesWhereTheyBelong) {
  // scroll, first start after construction: upwards; the new scene pushes in from below
  StartWith(3);
  ASSERT_EQ(engine->GetTransition()->GetVariant(), 1);
  DrawAt(0.5f);
  EXPECT_TRUE(Near(capture.At(32, 16), kRed));
  EXPECT_TRUE(Near(capture.At(32, 48), kGreen));
  StartWith(3);  // then from the right... leftwards: the old scene leaves to the left
  DrawAt(0.5f);
  EXPECT_TRUE(Near(capture.At(16, 32), kRed));
  EXPECT_TRUE(Near(capture.At(48, 32), kGreen));

  // alternate bands: band 0 (bottom) comes from the right, band 1 from the left
  StartWith(4);
  DrawAt(0.5f);
  EXPECT_TRUE(Near(capture.At(48, 58), kGreen));
  EXPECT_TRUE(Near(capture.At(16, 58), kRed));
  EXPECT_TRUE(Near(capture.At(16, 48), kGreen));
  EXPECT_TRUE(Near(capture.At(48, 48), kRed));

  // squares shrink toward their corners: both scenes share each row
  StartWith(6);
  DrawAt(0.5f);
  EXPECT_GT(Count(34, kRed), 10);  // a row through the middle of the tiles of row 11
  EXPECT_GT(Count(34, kGreen), 10);

  // the cube shows the old scene first and the new one at the end
  StartWith(5);
  DrawAt(0.0f);
  EXPECT_TRUE(Near(capture.At(32, 32), kRed));
  EXPECT_TRUE(Near(capture.At(1, 1), kBlack));  // the cube's edge leaves a black frame
  DrawAt(1.0f);
  EXPECT_TRUE(Near(capture.At(32, 32), kGreen));
  DrawAt(0.5f);
  EXPECT_GT(Count(32, kRed) + Count(32, kGreen), 0);
}

TEST_F(EngineTransition, TheFrozenFrameStaysAndTheEndDrawsTheNewScenePlainly) {
  StartWith(1);
  // the old texture is not drawn into any more
  scene->SetColor(0, 0, 1);
  DrawAt(0.0f);
  EXPECT_TRUE(Near(capture.At(32, 32), kRed));
  // once the event dies the engine draws the selected texture itself
  Frame(0, time + 3.0f, 3.0f);
  EXPECT_FALSE(engine->IsTransitioning());
  EXPECT_TRUE(Near(capture.At(32, 32), 0x0000FF));
}

TEST_F(EngineTransition, RootEffectsDrawOverThePicture) {
  struct Case {
    int effect;
    float elapsed;  // after the frame that selected it
    DWORD pixel;
  };
  // 120 beats per minute, transition time 1: flash 0.2 s, white out 0.5 s, black out 2 s
  const Case cases[] = {
      {0, 0.1f, kRed},        {1, 0.1f, kWhite},          // sin(pi/2): full white added
      {3, 0.25f, 0xFF8080},   {4, 0.125f, 0xFFBFBF},      // half, then three quarters
      {5, 1.0f, 0x800000},    {6, 0.5f, 0x400000},        // half dark, then a quarter back
      {1, 0.3f, kRed},        // the flash is over
  };
  scene->SetColor(1, 0, 0);
  for (const Case& c : cases) {
    engine->GetRootEffect()->SetValue(0, static_cast<BYTE>(c.effect));
    Frame(0, time, 0.0f);
    time += c.elapsed;
    Frame(0, time, c.elapsed);
    EXPECT_TRUE(Near(capture.At(32, 32), c.pixel)) << "effect " << c.effect;
  }
  // black out stays black after its bar
  engine->GetRootEffect()->SetValue(0, 5);
  Frame(0, time, 0.0f);
  time += 2.5f;
  Frame(0, time, 2.5f);
  EXPECT_FALSE(engine->GetEffectEvent()->IsAlive());
  EXPECT_TRUE(Near(capture.At(32, 32), kBlack));
}

// An output restarted on a state record whose root effect has run, by a transition or chosen,
// as a take's opening holds it: the first frame shows the state as the effect left it, plain or
// black after a black out, and no effect runs again.
TEST_F(EngineTransition, ARestartedOutputShowsTheRecordsRootEffectAtItsEnd) {
  struct Case {
    int transition, effect;
    DWORD pixel;
  };
  const Case cases[] = {
      {8, 4, kRed}, {9, 6, kRed}, {10, 5, kBlack},  // the effects the flash and fades select
      {1, 1, kRed}, {1, 3, kRed},                   // a flash and a white out chosen
  };
  scene->SetColor(1, 0, 0);
  for (const Case& c : cases) {
    engine->SetTransitionType(c.transition, 1.0f);
    engine->GetRootEffect()->SetValue(0, static_cast<BYTE>(c.effect));
    ASSERT_TRUE(Load(*engine, 0, Store(*engine, 0)));
    engine->RestartOutput();
    Frame(0, 0.0f, 1.0f / 24.0f);
    EXPECT_TRUE(Near(capture.At(32, 32), c.pixel)) << "effect " << c.effect;
    EXPECT_FALSE(engine->GetEffectEvent()->IsAlive()) << "effect " << c.effect;
    EXPECT_FALSE(engine->IsTransitioning()) << "transition " << c.transition;
  }
}

TEST_F(EngineTransition, AutoFlashFlashesOnEveryBeat) {
  scene->SetColor(1, 0, 0);
  // the beat clock restarts at 20: beats at the frames after 20.5 and 21.0
  time = 20.0f;
  for (int i = 0; i < 2; ++i, time += 0.125f) Frame(0, time, 0.125f);
  engine->GetRootEffect()->SetValue(0, 2);
  const DWORD expected[] = {kRed, kRed, kRed, kRed, kWhite, kRed, kRed, kRed, kWhite};
  const bool accents[] = {false, false, false, true, false, false, false, true, false};
  for (int i = 0; i < 9; ++i, time += 0.125f) {
    Frame(0, time, 0.125f);  // a flash lasts half a beat: white halfway, a frame after its beat
    EXPECT_EQ(engine->IsAccent(), accents[i]) << i;
    EXPECT_TRUE(Near(capture.At(32, 32), expected[i])) << i;
  }
}

}  // namespace
}  // namespace enginetest
