// The take as one unit without windows: recording, playback, the loop point, the limits and the
// keys against a scripted clock, played into a real layer tree through the show and its door;
// scene recalls and the tempo through the show; the export's half of the take.
#include <memory>
#include <vector>

#include "Take.h"
#include "TakeData.h"
#include "TakeEvent.h"
#include "layer_pane_fixture.h"
#include "velmEngineDoor.h"
#include "velmLayerSelection.h"
#include "velmShow.h"

namespace apptest {
namespace {

// Fixture for the take on a scripted clock. The show is built over the fixture's engine through a
// fresh door and reads its time only from now. Every outputChanged is counted and every take state
// the show reports is kept, so tests check what was signalled as well as what the layers show.
class TakeUnitTest : public LayerPaneTest {
 protected:
  void SetUp() override {
    LayerPaneTest::SetUp();
    // Installed before the door exists, so any engine change the show or take makes without
    // passing through the door fails the running test instead of passing silently.
    velmEngineDoor::SetViolationHandler([](const char* what) { ADD_FAILURE() << "engine changed outside the door: " << what; });
    door = std::make_unique<velmEngineDoor>();
    show = std::make_unique<velmShow>(door.get(), engine.get());
    // Every time the take stamps or compares comes from this lambda, so a test places each event
    // by setting now before the call that records or ticks it.
    show->SetTimeSource([this] { return now; });
    take = show->GetTake();
    QObject::connect(take, &Take::outputChanged, [this] { ++outputChanges; });
    QObject::connect(show.get(), &velmShow::takeStateChanged, [this](int state) { states.push_back(state); });
  }
  void TearDown() override {
    // The show was given the door's raw pointer, so it goes first. The handler is cleared only
    // after both are gone, so their teardown is still watched, and before the base fixture, so
    // later tests start without it.
    show.reset();
    door.reset();
    velmEngineDoor::SetViolationHandler({});
    LayerPaneTest::TearDown();
  }

  BYTE State() const { return show->GetTakeState(); }
  bool Visible(const char* name) const { return velmLayerSelection::IsVisible(Render(name), 0); }
  void Show(const char* name, bool on) { velmLayerSelection::Show(Render(name), 0, on); }
  // Event type bytes in stored order, so a test can compare the whole sequence, end marker
  // included, in one expectation.
  std::vector<int> Types() const {
    std::vector<int> types;
    for (int i = 0; i < take->GetData()->GetEventCount(); ++i) types.push_back(take->GetData()->GetEvent(i)->m_byType);
    return types;
  }
  // The output shows Wheel at 10 s, Gear comes on at 10.5 s, the take stops at 11 s; then the
  // output is cleared.
  void RecordWheelThenGear() {
    // Wheel is on before recording starts, so it belongs to the opening engine state rather than
    // to an event.
    Show("Wheel", true);
    now = 10.0;
    ASSERT_TRUE(take->StartRecording());
    now = 10.5;
    Show("Gear", true);
    // Times are kept in hundredths of a second from the start: this event is stamped (10.5 - 10.0)
    // * 100 = 50, and the stop at 11.0 gives the take a length of 100.
    take->RecordLayer(Render("Gear"));
    now = 11.0;
    take->Stop();
    // Cleared so that whatever playback shows afterwards came from the take.
    engine->AllHide(0);
  }

  std::unique_ptr<velmEngineDoor> door;
  std::unique_ptr<velmShow> show;
  Take* take = nullptr;
  double now = 0.0;
  int outputChanges = 0;
  std::vector<int> states;
};

TEST_F(TakeUnitTest, RecordsWhatChangesAndPlaysItBackOnTheClock) {
  RecordWheelThenGear();
  EXPECT_EQ(velmShow::kTakeIdle, State());
  EXPECT_EQ(Types(), (std::vector<int>{TakeEvent::kEngine, TakeEvent::kLayer, TakeEvent::kEnd}));
  EXPECT_EQ(50, take->GetData()->GetEvent(1)->m_iTime);
  EXPECT_EQ(100, take->GetData()->GetLength());
  EXPECT_TRUE(take->GetData()->IsChanged());
  EXPECT_EQ(states, (std::vector<int>{velmShow::kTakeRecording, velmShow::kTakeIdle}));

  now = 50.0;
  outputChanges = 0;
  ASSERT_TRUE(take->Play());
  EXPECT_EQ(velmShow::kTakePlaying, State());
  EXPECT_TRUE(Visible("Wheel")) << "the opening state is on at once";
  EXPECT_FALSE(Visible("Gear"));
  EXPECT_EQ(1, outputChanges);

  // Tick returns the seconds since the start, 50.5 - 50.0 = 0.5; the Gear event at 50 is due only
  // once the elapsed hundredths pass it, which 50.52 does.
  now = 50.5;
  EXPECT_FLOAT_EQ(0.5f, take->Tick());
  EXPECT_FALSE(Visible("Gear")) << "an event stamped at the current time waits for the next tick";
  now = 50.52;
  take->Tick();
  EXPECT_TRUE(Visible("Gear"));
  EXPECT_EQ(velmShow::kTakePlaying, State());
  EXPECT_EQ(2, outputChanges) << "the panes hear of what was played";

  // 1.02 s elapsed passes the length of 1.00, so the end marker is reached.
  now = 51.02;
  EXPECT_EQ(-1.0f, take->Tick()) << "the end marker without loop stops the take";
  EXPECT_EQ(velmShow::kTakeIdle, State());
  EXPECT_EQ(3, take->GetData()->GetEventCount()) << "playback adds nothing";
}

TEST_F(TakeUnitTest, WithLoopTheTakeStartsAgainAtTheEndMarkerWithItsOpeningState) {
  RecordWheelThenGear();
  take->GetData()->SetLoop(true);
  now = 100.0;
  ASSERT_TRUE(take->Play());
  now = 100.52;
  take->Tick();
  ASSERT_TRUE(Visible("Gear"));

  // Past the end marker with loop on, Tick returns 0 and restarts from now, so Gear comes again
  // 0.52 s later, at 101.54.
  now = 101.02;
  EXPECT_FLOAT_EQ(0.0f, take->Tick());
  EXPECT_EQ(velmShow::kTakePlaying, State());
  EXPECT_DOUBLE_EQ(101.02, take->GetData()->GetStartTime()) << "a new start time";
  EXPECT_TRUE(Visible("Wheel"));
  EXPECT_FALSE(Visible("Gear")) << "the opening state again, not what the take ended with";

  now = 101.54;
  take->Tick();
  EXPECT_TRUE(Visible("Gear")) << "and the take plays on";
  take->Stop();
  EXPECT_EQ(velmShow::kTakeIdle, State());
}

TEST_F(TakeUnitTest, RecordingAndPlaybackStopOnTheFirstTickAfter900Seconds) {
  // The limit counts from the recording's start: 1000.0 is exactly 900 s and still records, and
  // 1000.01 is the first tick past it.
  now = 100.0;
  ASSERT_TRUE(take->StartRecording());
  for (double t : {500.0, 999.99, 1000.0}) {
    now = t;
    take->Tick();
    EXPECT_EQ(velmShow::kTakeRecording, State()) << "at " << t - 100.0 << " s";
  }
  now = 1000.01;
  take->Tick();
  EXPECT_EQ(velmShow::kTakeIdle, State());
  EXPECT_EQ(TakeEvent::kEnd, Types().back()) << "the limit ends a recording like its stop";

  // the take now lasts 900.01 s: its playback stops at the limit, not at its end
  now = 5000.0;
  ASSERT_TRUE(take->Play());
  now = 5900.0;
  take->Tick();
  EXPECT_EQ(velmShow::kTakePlaying, State());
  now = 5900.01;
  take->Tick();
  EXPECT_EQ(velmShow::kTakeIdle, State());
}

TEST_F(TakeUnitTest, RecordAndStopOrPlayKeysFollowTheState) {
  take->OnStopOrPlayKey();
  EXPECT_EQ(velmShow::kTakeIdle, State()) << "a take without events does not play";

  EXPECT_TRUE(take->OnRecordKey());
  EXPECT_EQ(velmShow::kTakeRecording, State());
  EXPECT_FALSE(take->OnRecordKey()) << "Ctrl+R records only from rest";
  EXPECT_EQ(1, take->GetData()->GetEventCount());
  now = 2.0;
  take->OnStopOrPlayKey();
  EXPECT_EQ(velmShow::kTakeIdle, State());

  take->OnStopOrPlayKey();
  EXPECT_EQ(velmShow::kTakePlaying, State()) << "at rest Ctrl+Space plays the take";
  EXPECT_FALSE(take->OnRecordKey()) << "never over a take that plays";
  EXPECT_FALSE(take->StartRecording());
  take->OnStopOrPlayKey();
  EXPECT_EQ(velmShow::kTakeIdle, State());
}

TEST_F(TakeUnitTest, SceneRecallsAreRecordedAndPlayedThroughTheShow) {
  // Replaced by a grabber that reports success without touching the image, so storing scene 3
  // needs no window.
  show->SetThumbnailGrabber([](CDIBImage*) { return true; });
  Show("Gear", true);
  ASSERT_TRUE(show->StoreScene(3));
  engine->AllHide(0);

  now = 10.0;
  ASSERT_TRUE(take->StartRecording());
  now = 10.25;
  // Stamped 25 hundredths after the start; playback at 20.27 is 27 hundredths in and past it.
  ASSERT_TRUE(show->RecallScene(3, false));
  EXPECT_TRUE(Visible("Gear"));
  now = 10.5;
  take->Stop();
  EXPECT_EQ(Types(), (std::vector<int>{TakeEvent::kEngine, TakeEvent::kScene, TakeEvent::kEnd}));
  EXPECT_EQ(3, take->GetData()->GetEvent(1)->m_byIndex);

  engine->AllHide(0);
  now = 20.0;
  ASSERT_TRUE(take->Play());
  EXPECT_FALSE(Visible("Gear")) << "the take opens with the output it was recorded over";
  now = 20.27;
  take->Tick();
  EXPECT_TRUE(Visible("Gear")) << "the recall played from the show's bank";
  EXPECT_EQ(3, take->GetData()->GetEventCount()) << "a recall from the take is not recorded again";
}

TEST_F(TakeUnitTest, RecordingTakesTheShowsTempoAndPlaybackGivesItBack) {
  show->SetBpm(140);
  now = 1.0;
  ASSERT_TRUE(take->StartRecording());
  EXPECT_EQ(140, take->GetData()->GetTempo());
  now = 2.0;
  take->Stop();
  show->SetBpm(90);
  take->Play();
  EXPECT_EQ(140, show->GetBpm());
  take->Stop();
}

TEST_F(TakeUnitTest, ExportPlaysFromZeroToTheEndMarkerEvenWithLoopAndTellsNoOne) {
  RecordWheelThenGear();
  take->GetData()->SetLoop(true);
  show->SetCurrentLayer(Render("Wheel"));
  Show("Gear", true);

  // Export ignores the clock: the start time is set to 0, the current layer is cleared and the
  // opening state is put on the output. PlayExport then takes the seconds from zero itself, so
  // 0.52 passes the Gear event at 50 and 1.02 passes the end at 100.
  take->BeginExport();
  EXPECT_EQ(velmShow::kTakeExporting, State());
  EXPECT_EQ(nullptr, show->GetCurrentLayer());
  EXPECT_TRUE(Visible("Wheel")) << "the first frame shows the opening state";
  EXPECT_FALSE(Visible("Gear")) << "not what the output showed before";
  EXPECT_DOUBLE_EQ(0.0, take->GetData()->GetStartTime());

  outputChanges = 0;
  EXPECT_TRUE(take->PlayExport(0.52));
  EXPECT_TRUE(Visible("Gear"));
  EXPECT_FALSE(take->PlayExport(1.02)) << "an export ends at the end marker, loop or not";
  EXPECT_EQ(0, outputChanges) << "an export touches no window";
  now = 1e6;
  take->Tick();
  EXPECT_EQ(velmShow::kTakeExporting, State()) << "the 900-second limit is not the export's";
  take->EndExport();
  EXPECT_EQ(velmShow::kTakeIdle, State());
}

}  // namespace
}  // namespace apptest
