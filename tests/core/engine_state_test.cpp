// The engine state record and the frame clocks of pos 0, driven by a fake clock: beats and
// accents, transitions counted in bars, root-effect timing, live-input and sound sampling.
#include <algorithm>
#include <limits>

#include "QelCaptureMovieManager.h"
#include "QelEvent.h"
#include "QelTransition.h"
#include "Qel_PlugInCommValue.h"
#include "engine_fixture.h"
#include "every_value_layer.h"

namespace enginetest {
namespace {

class EngineState : public testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<CQelRenderEngine>(folder.path.c_str(), "TRC");
    ASSERT_EQ(engine->Initilization(nullptr), 0);
  }
  void TearDown() override {
    engine.reset();
    for (auto* layer : layers) delete layer;
    for (auto* mixer : mixers) delete mixer;
  }
  // Frames of the given length, from the clock's time on; the accent of each frame collected.
  std::vector<bool> Run(float& time, float elapsed, int frames) {
    std::vector<bool> accents;
    for (int i = 0; i < frames; ++i) {
      time += elapsed;
      engine->FrameMove(0, nullptr, time, elapsed);
      accents.push_back(engine->IsAccent());
    }
    return accents;
  }

  TempFolder folder;
  std::unique_ptr<CQelRenderEngine> engine;
  std::vector<ColorLayer*> layers;
  std::vector<TestMixer*> mixers;
};

TEST_F(EngineState, EmptyEngineRecordIsEighteenBytes) {
  engine->SetTransitionType(3, 2.0f);
  engine->GetRootEffect()->SetValue(1, 5);
  const Bytes record = Store(*engine, 1);
  // type, time, "PLUGINCOMMON" (three values that write nothing), "Root Render Effect"
  EXPECT_EQ(record, Cat({I32(3), F32(2.0f), I32(3), I32(1), {0xFF, 0x05}}));
  EXPECT_EQ(record.size(), 18u);
}

TEST_F(EngineState, PreviewStoredIntoOutputAppliesAtOnceOrThroughATransition) {
  engine->NewWorkFlow();
  mixers.push_back(new TestMixer("M"));
  engine->GetRootWorkFlow()->RegisterMixer(nullptr, mixers[0], "M");
  layers.push_back(new ColorLayer("L"));
  engine->GetRootWorkFlow()->RegisterRenderBase(mixers[0], layers[0]);
  mixers[0]->m_pRed->SetPublicIndex(1);  // public: fades on pos 0
  mixers[0]->m_pRed->SetValue(1, 0.2f);
  mixers[0]->Show(1, true);
  layers[0]->Show(1, true);
  engine->GetRootEffect()->SetValue(1, 3);

  engine->SetTransitionType(1, 0.0f);
  Bytes record = Store(*engine, 1);
  ASSERT_TRUE(Load(*engine, 0, record));
  EXPECT_FALSE(engine->IsTransitioning());
  EXPECT_TRUE(mixers[0]->IsVisible(0));
  EXPECT_TRUE(layers[0]->IsVisible(0));
  EXPECT_FLOAT_EQ(mixers[0]->m_pRed->GetValue(0), 0.2f);
  EXPECT_EQ(engine->GetRootEffect()->GetSelectedIndex(0), 3);

  // with a time in bars the public value fades from the next frame on: 1 bar at 120 = 2 s
  mixers[0]->m_pRed->SetValue(1, 1.0f);
  engine->SetTransitionType(1, 1.0f);
  record = Store(*engine, 1);
  ASSERT_TRUE(Load(*engine, 0, record));
  EXPECT_FALSE(engine->IsTransitioning());
  float time = 10.0f;
  Run(time, 0.0f, 1);
  EXPECT_TRUE(engine->IsTransitioning());
  EXPECT_EQ(engine->GetTransition()->GetType(), 1);
  Run(time, 1.0f, 1);
  EXPECT_NEAR(mixers[0]->m_pRed->GetValue(0), 0.6f, 1e-4);
  Run(time, 1.1f, 1);
  EXPECT_FALSE(engine->IsTransitioning());
  EXPECT_FLOAT_EQ(mixers[0]->m_pRed->GetValue(0), 1.0f);
}

TEST_F(EngineState, RefusedRecordsEndTheLoadWhereTheyFail) {
  engine->NewWorkFlow();
  mixers.push_back(new TestMixer("M"));
  engine->GetRootWorkFlow()->RegisterMixer(nullptr, mixers[0], "M");
  const Bytes good = Store(*engine, 1);
  // the mixer record starts after the 18 engine bytes
  Bytes wrongVersion = good;
  wrongVersion[18] = 2;
  EXPECT_FALSE(Load(*engine, 0, wrongVersion));
  // a record cut short fails instead of throwing out of a show
  EXPECT_FALSE(Load(*engine, 0, Bytes(good.begin(), good.begin() + 25)));
  EXPECT_FALSE(Load(*engine, 0, Bytes(good.begin(), good.begin() + 6)));
  EXPECT_FALSE(engine->IsTransitioning());
  EXPECT_TRUE(Load(*engine, 0, good));
}

bool ReadThrough(CQelRenderEngine& engine, const Bytes& bytes, ULONGLONG* left = nullptr) {
  CMemFile file;
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  const bool whole = engine.Serialize(CQelValueBase::kReadThrough, ar);
  if (left) *left = ar.GetBytesLeft();
  return whole;
}

TEST_F(EngineState, ReadThroughChecksARecordWithoutChangingEitherPos) {
  engine->NewWorkFlow();
  mixers.push_back(new TestMixer("M"));
  engine->GetRootWorkFlow()->RegisterMixer(nullptr, mixers[0], "M");
  EveryValueLayer layer("V");
  engine->GetRootWorkFlow()->RegisterRenderBase(mixers[0], &layer);
  // The record to check: every kind set on pos 1, a value bound to the public controller.
  static_cast<CQel_PlugInCommValue*>(layer.Value(0))->SetData(1, 7);
  static_cast<CQel_FloatValue*>(layer.Value(1))->SetValue(1, 0.75f);
  layer.Value(5)->SetPublicIndex(2);
  layer.Show(1, true);
  engine->SetTransitionType(2, 1.0f);
  const Bytes record = Store(*engine, 1);
  // What the engine holds meanwhile.
  layer.Value(5)->SetPublicIndex(255);
  static_cast<CQel_FloatValue*>(layer.Value(1))->SetValue(1, 0.25f);
  layer.Show(1, false);
  engine->SetTransitionType(0, 0.0f);
  const Bytes pos0 = Store(*engine, 0), pos1 = Store(*engine, 1);
  for (int i = 0; i < 6; ++i) {
    layer.Value(i)->ClearChangeFlag(0);
    layer.Value(i)->ClearChangeFlag(1);
  }
  auto unchanged = [&](const std::string& what) {
    EXPECT_EQ(pos0, Store(*engine, 0)) << what;
    EXPECT_EQ(pos1, Store(*engine, 1)) << what;
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(layer.Value(i)->IsChange(0) || layer.Value(i)->IsChange(1)) << what;
    float time = 1.0f;
    Run(time, 0.04f, 1);
    EXPECT_FALSE(engine->IsTransitioning()) << what;
  };

  ULONGLONG left = 1;
  EXPECT_TRUE(ReadThrough(*engine, record, &left));
  EXPECT_EQ(0u, left) << "the whole record is read";
  unchanged("a good record");

  // A damaged record is refused by the check as a load refuses it.
  struct Damage {
    std::string what;
    Bytes bytes;
  };
  std::vector<Damage> damages;
  for (std::size_t size : {std::size_t{0}, std::size_t{6}, std::size_t{17}, std::size_t{25}, record.size() / 2,
                           record.size() - 1})
    damages.push_back({"cut at " + std::to_string(size), Bytes(record.begin(), record.begin() + static_cast<long>(size))});
  Bytes version = record;
  version[18] = 2;  // the first layer record's version, after the engine's 18 bytes
  damages.push_back({"a layer record of another version", version});
  Bytes tooMany = record;
  const Bytes count = Cat({I32(6), I32(7)});  // the group's six values, the first the comm value 7
  const auto at = std::search(tooMany.begin() + 18, tooMany.end(), count.begin(), count.end());
  ASSERT_NE(tooMany.end(), at) << "the value count of the layer's group";
  at[0] = 7;
  damages.push_back({"a group with a value more than the layer has", tooMany});
  for (const Damage& d : damages) {
    EXPECT_FALSE(ReadThrough(*engine, d.bytes)) << d.what;
    unchanged(d.what);
  }
  for (const Damage& d : damages) EXPECT_FALSE(Load(*engine, 1, d.bytes)) << "a load fails as well: " << d.what;
  EXPECT_TRUE(Load(*engine, 1, record));
  EXPECT_EQ(record, Store(*engine, 1)) << "the record checked is the record loaded";
}

TEST_F(EngineState, AccentFallsOncePerBeatAndMissedBeatsAreDropped) {
  float time = 0.0f;
  // 120 beats per minute, frames of 1/8 s: a beat every fourth frame
  const std::vector<bool> accents = Run(time, 0.125f, 16);
  int count = 0;
  for (bool a : accents) count += a;
  EXPECT_EQ(count, 4);
  EXPECT_TRUE(accents[0]);
  EXPECT_FALSE(accents[3]);  // 0.5 is not past the beat at 0.5
  EXPECT_TRUE(accents[4]);
  // a pause of 3 s: one accent, not the six missed ones, and the clock restarts from that frame
  time += 3.0f;
  Run(time, 0.0f, 1);
  EXPECT_TRUE(engine->IsAccent());
  EXPECT_FLOAT_EQ(engine->GetAccentTime(), time + 0.5f);
  const std::vector<bool> after = Run(time, 0.125f, 9);
  EXPECT_EQ(after, (std::vector<bool>{false, false, false, false, true, false, false, false, true}));
  // pos 1 frames do not move the clocks
  const float next = engine->GetAccentTime();
  const bool accent = engine->IsAccent();
  engine->FrameMove(1, nullptr, time + 5.0f, 5.0f);
  EXPECT_EQ(engine->IsAccent(), accent);
  EXPECT_EQ(engine->GetAccentTime(), next);
}

TEST_F(EngineState, TransitionLastsItsBarsAtTheTempo) {
  struct Case {
    int bpm;
    float bars;
    float seconds;
  };
  for (const Case c : {Case{120, 2.0f, 4.0f}, Case{60, 0.5f, 2.0f}, Case{240, 1.0f, 1.0f}}) {
    engine->SetBPM(c.bpm);
    engine->SetTransitionType(1, c.bars);
    engine->StartTransition();
    float time = 100.0f;
    Run(time, 0.0f, 1);
    EXPECT_TRUE(engine->IsTransitioning());
    Run(time, c.seconds * 0.99f, 1);
    EXPECT_TRUE(engine->IsTransitioning()) << c.bpm;
    Run(time, c.seconds * 0.02f, 1);
    EXPECT_FALSE(engine->IsTransitioning()) << c.bpm;
  }
}

TEST_F(EngineState, TransitionStartSetsRootEffectsAndFlipsTheOutputTexture) {
  CQelTransition* transition = engine->GetTransition();
  struct Case {
    int type;
    int effect;
    int index;  // current offscreen index afterwards
  };
  int index = 0;
  for (const Case c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{8, 4, 0}, Case{9, 6, 1}, Case{10, 5, 0}}) {
    engine->GetRootEffect()->SetValue(0, 3);
    engine->SetTransitionType(c.type, 1.0f);
    engine->StartTransition();
    float time = 1.0f;
    Run(time, 0.0f, 1);
    index = c.index;
    EXPECT_EQ(engine->GetRootEffect()->GetSelectedIndex(0), c.effect) << c.type;
    EXPECT_EQ(engine->GetCurrentOffscreenIndex(), index) << c.type;
  }
  // three scrolls in a row go up, left, right; the cube alternates its axis
  std::vector<int> variants;
  for (int i = 0; i < 3; ++i) {
    transition->Start(3);
    variants.push_back(transition->GetVariant());
  }
  EXPECT_EQ(variants, (std::vector<int>{1, 2, 3}));
  transition->Start(5);
  EXPECT_EQ(transition->GetVariant(), 0);
  transition->Start(5);
  EXPECT_EQ(transition->GetVariant(), 1);
}

TEST_F(EngineState, RootEffectLivesFollowTheTempo) {
  CQelEvent* effect = engine->GetEffectEvent();
  struct Case {
    int selection;
    float life;  // 0: not started here
  };
  // 120 beats per minute, transition time 1
  for (const Case c : {Case{1, 0.2f}, Case{3, 0.5f}, Case{4, 0.5f}, Case{5, 2.0f}, Case{6, 2.0f}, Case{2, 0.0f}}) {
    engine->GetRootEffect()->SetValue(0, static_cast<BYTE>(c.selection));
    float time = 50.0f;
    Run(time, 0.0f, 1);
    if (c.life == 0.0f) {
      EXPECT_FALSE(effect->IsAlive()) << c.selection;
      continue;
    }
    EXPECT_TRUE(effect->IsAlive()) << c.selection;
    Run(time, c.life * 0.98f, 1);
    EXPECT_TRUE(effect->IsAlive()) << c.selection;
    Run(time, c.life * 0.04f, 1);
    EXPECT_FALSE(effect->IsAlive()) << c.selection;
  }
}

TEST_F(EngineState, RecordedTransitionTimesThatWouldNeverEndAreClamped) {
  // A record with a time that is not a number, infinite or huge: the transition and the white-out
  // root effect it starts end like those of any scene.
  struct Case {
    float stored;
    float bars;
  };
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case c : {Case{inf, CQelRenderEngine::kMaxTransitionBars}, Case{1e38f, CQelRenderEngine::kMaxTransitionBars},
                       Case{nan, 0.0f}, Case{-inf, 0.0f}, Case{-3.0f, 0.0f}, Case{2.5f, 2.5f}}) {
    ASSERT_TRUE(Load(*engine, 0, Cat({I32(3), F32(c.stored), I32(3), I32(1), {0xFF, 0x00}}))) << c.stored;
    int type = 0;
    float bars = -1;
    engine->GetTransitionInformation(type, bars);
    EXPECT_EQ(bars, c.bars) << c.stored;
    float time = 1000.0f;
    Run(time, 0.0f, 1);
    Run(time, 240.0f / 120.0f * CQelRenderEngine::kMaxTransitionBars + 1.0f, 1);
    EXPECT_FALSE(engine->IsTransitioning()) << c.stored;
    EXPECT_FALSE(engine->GetEffectEvent()->IsAlive()) << c.stored;
  }
}

// An output started afresh on a state record takes nothing from what ran before: after a long
// live run with a transition under way, a root effect running and the transitions' variants
// turned, the frames from time 0 on are those of an engine that ran nothing before the record.
TEST_F(EngineState, ARestartedOutputFollowsItsRecordAloneWhateverRanBefore) {
  struct Frames {
    std::vector<bool> accents, transitioning, soundTaken, effectRunning;
    std::vector<float> red;
    int variant = -1;
    bool operator==(const Frames&) const = default;
  };
  const auto tree = [this](CQelRenderEngine& e) {
    e.NewWorkFlow();
    mixers.push_back(new TestMixer("M"));
    e.GetRootWorkFlow()->RegisterMixer(nullptr, mixers.back(), "M");
    layers.push_back(new ColorLayer("L"));
    e.GetRootWorkFlow()->RegisterRenderBase(mixers.back(), layers.back());
    mixers.back()->m_pRed->SetPublicIndex(1);  // public: fades on pos 0
    return mixers.back();
  };
  const auto play = [](CQelRenderEngine& e, TestMixer* mixer) {
    Frames frames;
    for (int k = 0; k < 60; ++k) {
      e.FrameMove(0, nullptr, static_cast<float>(k) / 24.0f, 1.0f / 24.0f);
      frames.accents.push_back(e.IsAccent());
      frames.transitioning.push_back(e.IsTransitioning());
      frames.soundTaken.push_back(e.IsStoredLatestSoundInformation());
      frames.effectRunning.push_back(e.GetEffectEvent()->IsAlive());
      frames.red.push_back(mixer->m_pRed->GetValue(0));
    }
    // the next scroll goes the way the first of a show goes
    e.GetTransition()->Start(3);
    frames.variant = e.GetTransition()->GetVariant();
    return frames;
  };

  // The record: the mixer shown at full red, the white-out root effect, a scroll of a bar.
  TestMixer* mixer = tree(*engine);
  mixer->m_pRed->SetValue(1, 1.0f);
  mixer->Show(1, true);
  engine->GetRootEffect()->SetValue(1, 3);
  engine->SetTransitionType(3, 1.0f);
  const Bytes record = Store(*engine, 1);

  // This engine has run a show for ten minutes and is in the middle of a cube transition.
  mixer->m_pRed->SetValue(0, 0.2f);
  float time = 600.0f;
  Run(time, 0.3f, 2);
  engine->SetTransitionType(5, 4.0f);
  engine->StartTransition();
  Run(time, 0.1f, 1);
  engine->GetRootEffect()->SetValue(0, 4);
  Run(time, 0.1f, 2);
  engine->GetTransition()->Start(3);
  ASSERT_TRUE(engine->IsTransitioning());
  ASSERT_TRUE(engine->GetEffectEvent()->IsAlive());
  ASSERT_TRUE(Load(*engine, 0, record));
  engine->RestartOutput();
  const Frames afterAShow = play(*engine, mixer);

  // A fresh engine with the same tree.
  TempFolder otherFolder;
  auto fresh = std::make_unique<CQelRenderEngine>(otherFolder.path.c_str(), "TRC");
  ASSERT_EQ(fresh->Initilization(nullptr), 0);
  TestMixer* freshMixer = tree(*fresh);
  ASSERT_TRUE(Load(*fresh, 0, record));
  fresh->RestartOutput();
  const Frames fromNothing = play(*fresh, freshMixer);
  fresh.reset();

  EXPECT_TRUE(afterAShow == fromNothing);
  // The record holds from the first frame on, without a transition into it; the beat falls on
  // the first frame and then every half second (120 beats a minute); the sound is taken at once.
  EXPECT_EQ(std::count(afterAShow.transitioning.begin(), afterAShow.transitioning.end(), true), 0);
  EXPECT_EQ(afterAShow.red.front(), 1.0f);
  EXPECT_EQ(afterAShow.red.back(), 1.0f);
  EXPECT_TRUE(afterAShow.accents[0]);
  EXPECT_TRUE(afterAShow.accents[13]);
  EXPECT_EQ(std::count(afterAShow.accents.begin(), afterAShow.accents.end(), true), 5);
  EXPECT_TRUE(afterAShow.soundTaken[0]);
  EXPECT_EQ(std::count(afterAShow.effectRunning.begin(), afterAShow.effectRunning.end(), true), 0)
      << "the record's root effect stands at the end of its run";
  EXPECT_EQ(afterAShow.variant, 1);
}

TEST_F(EngineState, SoundIsSampledAfterMoreThanATwentyFourthOfASecond) {
  float time = 0.0f;
  std::vector<bool> refreshed;
  for (int i = 0; i < 6; ++i) {
    Run(time, 0.02f, 1);
    refreshed.push_back(engine->IsStoredLatestSoundInformation());
  }
  // 0.02, 0.04 (not above 1/24), 0.06: refresh, then again after three more frames
  EXPECT_EQ(refreshed, (std::vector<bool>{false, false, true, false, false, true}));
}

TEST_F(EngineState, CommunicationValuesAreFoundByTheirPublicNames) {
  EXPECT_NE(engine->QueryPlugInCommunication("NOWTIMETEXTURE"), nullptr);
  EXPECT_NE(engine->QueryPlugInCommunication("PREVTIMETEXTURE"), nullptr);
  EXPECT_NE(engine->QueryPlugInCommunication("FINALMIXEROUT"), nullptr);
  EXPECT_EQ(engine->QueryPlugInCommunication("finalmixerout"), nullptr);
  EXPECT_STREQ(engine->QueryPlugInCommunication("NOWTIMETEXTURE")->GetPropertyName(), "NOWTIMETEXTUR");
  // texture handles stand for pointers in the int data
  auto* fake = reinterpret_cast<IDirect3DTexture8*>(0x1234);
  const int data = engine->TextureToCommData(fake);
  EXPECT_GT(data, 0);
  EXPECT_EQ(engine->TextureToCommData(fake), data);
  EXPECT_EQ(engine->CommDataToTexture(data), fake);
  EXPECT_EQ(engine->CommDataToTexture(0), nullptr);
  EXPECT_EQ(engine->CommDataToTexture(-1), nullptr);
  EXPECT_EQ(engine->CommDataToTexture(data + 1), nullptr);
}

}  // namespace
}  // namespace enginetest
