// The engine's door: a hold waits for the frame in progress and keeps the next one out, a
// frame that waits goes before later holds, holds nest and pass inside a frame, and any other
// thread is reported. Then the whole program: the UI thread edits values, shows and hides
// layers, changes media slots, taps the tempo and recalls scenes through the real panes while
// the real render thread draws, and the output keeps coming.
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "LayerSelectView.h"
#include "MediaGridView.h"
#include "MediaView.h"
#include "PropertyScrollView.h"
#include "PropertyView.h"
#include "PublicGuiView.h"
#include "QelParameter.h"
#include "Qel_ColorValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Qel_VectorValue.h"
#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "SkinButton.h"
#include "SkinSlider.h"
#include "app_fixture.h"
#include "door_watch.h"
#include "layer_pane_fixture.h"
#include "loop_script.h"
#include "velmEngineDoor.h"
#include "velmTakePlayerFrm.h"
#include "program_windows.h"

namespace apptest {
namespace {

using namespace std::chrono_literals;

using doorwatch::Violations;

void WaitUntil(const std::function<bool()>& done) {
  while (!done()) std::this_thread::sleep_for(1ms);
}

TEST(EngineDoor, AHoldWaitsForTheFrameInProgressAndKeepsTheNextOneOut) {
  Violations violations;
  velmEngineDoor door;
  std::atomic<int> stage{0};
  int drawn = 0;  // written in the frame only, read in the hold only: the door orders them
  std::atomic<bool> frameRefused{false};
  std::thread render([&] {
    door.SetRenderThread(std::this_thread::get_id());
    {
      velmEngineDoor::Frame frame(door);
      stage = 1;
      std::this_thread::sleep_for(30ms);  // a frame that takes a while
      drawn = 1;
    }
    WaitUntil([&] { return stage == 2; });
    // The UI thread holds the door: a frame with a wait gives up instead of blocking.
    velmEngineDoor::Frame refused(door, 10ms);
    frameRefused = !refused;
    stage = 3;
  });
  WaitUntil([&] { return stage == 1; });
  {
    velmEngineDoor::Hold hold(&door, "test change");
    EXPECT_EQ(1, drawn) << "the hold came in before the frame in progress ended";
    stage = 2;
    WaitUntil([&] { return stage == 3; });
  }
  render.join();
  EXPECT_TRUE(frameRefused);
  EXPECT_TRUE(violations.Seen().empty());
}

TEST(EngineDoor, AWaitingFrameGoesBeforeTheUiThreadsNextHold) {
  velmEngineDoor door;
  std::atomic<int> frames{0};
  std::atomic<bool> stop{false};
  std::optional<velmEngineDoor::Hold> first(std::in_place, &door, "first");
  std::thread render([&] {
    door.SetRenderThread(std::this_thread::get_id());
    while (!stop) {
      velmEngineDoor::Frame frame(door);
      ++frames;
    }
  });
  WaitUntil([&] { return door.IsFrameWaiting(); });
  const int before = frames;
  first.reset();
  {
    velmEngineDoor::Hold second(&door, "second");
    // The frame that waited, and any that came up behind it, ran before this hold.
    EXPECT_GT(frames.load(), before) << "the waiting frame ran between the two holds";
    stop = true;
  }
  render.join();
}

TEST(EngineDoor, HoldsNestAndPassInsideTheFrameAndOtherThreadsAreReported) {
  Violations violations;
  velmEngineDoor door;
  {
    velmEngineDoor::Hold outer(&door, "outer");
    velmEngineDoor::Hold inner(&door, "inner");  // would deadlock if it waited
    EXPECT_TRUE(door.IsInside());
    velmEngineDoor::Hold none(nullptr, "no engine");
  }
  EXPECT_FALSE(door.IsInside());

  struct Case {
    const char* what;
    bool renderThread, inFrame;
    bool reported;
  } cases[] = {
      {"render thread in its frame", true, true, false},
      {"render thread between frames", true, false, true},
      {"a third thread", false, false, true},
  };
  for (const Case& c : cases) {
    const std::size_t seen = violations.Seen().size();
    std::thread other([&] {
      if (c.renderThread) door.SetRenderThread(std::this_thread::get_id());
      std::optional<velmEngineDoor::Frame> frame;
      if (c.inFrame) frame.emplace(door);
      EXPECT_EQ(c.inFrame, door.IsInFrame()) << c.what;
      velmEngineDoor::Hold hold(&door, c.what);
      EXPECT_TRUE(door.IsInside()) << c.what;
    });
    other.join();
    door.SetRenderThread(std::thread::id());
    const std::vector<std::string> now = violations.Seen();
    EXPECT_EQ(c.reported ? seen + 1 : seen, now.size()) << c.what;
    if (c.reported && now.size() > seen) {
      EXPECT_EQ(c.what, now.back());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The door as the engine's change guard

// A stand-in render thread: it names itself to the door and then waits between frames until
// the test hands it a job, which it runs inside a frame.
class RenderThread {
 public:
  explicit RenderThread(velmEngineDoor& door) : m_door(door) {
    m_thread = std::thread([this] { Run(); });
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_named; });
  }
  ~RenderThread() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
  }
  void InFrame(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_job = std::move(job);
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_job; });
  }

 private:
  void Run() {
    m_door.SetRenderThread(std::this_thread::get_id());
    std::unique_lock<std::mutex> lock(m_lock);
    m_named = true;
    m_changed.notify_all();
    while (true) {
      m_changed.wait(lock, [this] { return m_stop || m_job; });
      if (m_stop) break;
      {
        velmEngineDoor::Frame frame(m_door);
        m_job();
      }
      m_job = nullptr;
      m_changed.notify_all();
    }
    m_door.SetRenderThread(std::thread::id());
  }

  velmEngineDoor& m_door;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::function<void()> m_job;
  bool m_named = false, m_stop = false;
  std::thread m_thread;
};

// The first value of the layer's groups of the kind (0 media slot, 1 float, 3 colour, 5 vector), or null.
CQelValueBase* FirstValueOfKind(CQelALTShortCutBaseManager* layer, BYTE kind) {
  for (auto [name, pointer] : *layer->GetParameterMap()) {
    auto* group = static_cast<CQelParameter*>(pointer);
    for (int v = 0; group && v < group->GetValueNum(); ++v)
      if (CQelValueBase* value = group->GetVariable(v); value && value->GetVariableType() == kind) return value;
  }
  return nullptr;
}

class EngineDoorGuard : public LayerPaneTest {
 protected:
  void SetUp() override {
    LayerPaneTest::SetUp();
    door.Guard(engine.get());
  }
  void TearDown() override {
    door.Guard(nullptr);
    LayerPaneTest::TearDown();
  }
  velmEngineDoor door;
};

TEST_F(EngineDoorGuard, AChangeOrAReadOutsideTheDoorIsReportedOnlyWhileFramesRun) {
  CQelRenderBase* wheel = Render("Wheel");
  CQelRenderBase* model = Render("Model");
  CQelRenderBase* gear = Render("Gear");
  ASSERT_TRUE(wheel && model && gear);
  auto* amount = static_cast<CQel_FloatValue*>(FirstValueOfKind(wheel, 1));
  auto* slot = static_cast<CQel_PlugInCommValue*>(FirstValueOfKind(model, 0));
  auto* colour = static_cast<CQel_ColorValue*>(FirstValueOfKind(gear, 3));
  auto* light = static_cast<CQel_VectorValue*>(FirstValueOfKind(gear, 5));
  ASSERT_TRUE(amount && slot && colour && light);
  struct Change {
    const char* what;
    std::function<void()> make;
  } changes[] = {
      {"a layer shown or hidden", [&] { wheel->Show(0, !wheel->IsVisible(0)); }},
      {"every layer hidden", [&] {
         engine->AllHide(0);
         wheel->Show(0, true);
       }},
      {"a value", [&] { amount->SetValue(0, amount->GetValue(0) + 0.25f); }},
      {"a public index", [&] { amount->SetPublicIndex(amount->GetPublicIndex() == 1 ? 2 : 1); }},
      {"a media slot", [&] { slot->SetData(0, slot->GetData(0) + 1); }},
      // what a frame may write (a fade, a take played into an export), read
      {"a shown layer looked at", [&] { (void)wheel->IsVisible(0); }},
      {"a media slot read", [&] { (void)slot->GetData(1); }},
      {"a public index read", [&] { (void)amount->IsPublic(); }},
      {"a fading colour read", [&] { (void)colour->GetColor(0, true); }},
      {"a fading vector read", [&] { (void)light->GetValue(0); }},
      {"a layer's record stored", [&] { Store([&](CArchive& ar) { gear->Serialize(0, ar); }); }},
  };
  Violations violations;
  const auto reportedBy = [&](const std::function<void()>& make) {
    const std::size_t before = violations.Seen().size();
    make();
    return violations.Seen().size() > before;
  };
  for (const Change& c : changes) {
    // No frames run: the UI thread is alone with the engine.
    EXPECT_FALSE(reportedBy(c.make)) << c.what << ", no render thread";
    {
      RenderThread render(door);
      EXPECT_FALSE(reportedBy([&] {
        velmEngineDoor::Hold hold(&door, c.what);
        c.make();
      })) << c.what << ", under a hold";
      EXPECT_FALSE(reportedBy([&] { render.InFrame(c.make); })) << c.what << ", in the frame";
      EXPECT_TRUE(reportedBy(c.make)) << c.what << ", from the UI thread without a hold";
      door.Guard(nullptr);
      EXPECT_FALSE(reportedBy(c.make)) << c.what << ", an engine the door does not guard";
      door.Guard(engine.get());
    }
    EXPECT_FALSE(reportedBy(c.make)) << c.what << ", the render thread gone";
  }
  // Neither the UI thread nor the render thread: a read races the frames whatever it holds.
  RenderThread render(door);
  EXPECT_TRUE(reportedBy([&] { std::thread([&] { (void)light->GetValue(0); }).join(); })) << "a third thread's read";
}

TEST_F(EngineDoorGuard, ThePublicControllersAssignAndClearGoThroughAHold) {
  velmShow show(&door, engine.get());
  CPublicGuiView controller(nullptr, nullptr, &show);
  auto* first = FirstValueOfKind(Render("Wheel"), 1);
  auto* second = FirstValueOfKind(Render("Gear"), 1);
  ASSERT_TRUE(first && second);
  const auto isPublic = [&](CQelValueBase* value) {
    velmEngineDoor::Hold hold(&door, "a test's look");
    return value->IsPublic();
  };
  Violations violations;
  {
    RenderThread render(door);
    controller.AssignSlot(0, first);
    render.InFrame([&] { first->SetPublicIndex(0); });  // as a recalled scene leaves it
    controller.AssignSlot(0, second);  // the value the slot held is public no more
    EXPECT_FALSE(isPublic(first));
    controller.AssignSlot(1, first);
    render.InFrame([&] { first->SetPublicIndex(1); });
    controller.ClearSlots();
    EXPECT_FALSE(isPublic(first));
  }
  EXPECT_TRUE(violations.Seen().empty()) << violations.Seen().front();
  show.SetEngine(nullptr);
}

// ---------------------------------------------------------------------------------------------
// The running program

// The blur mixer with the wheel, whose values the property editor shows, and a texture layer,
// whose slot the media pane chooses.
constexpr const char* kFlow =
    "identify \"VELMORA-FLOW-0001\"\n"
    "mixer SoftBlur_Mixer \"SoftBlur\" 1\n"
    "  layer Vym_GWheel_Render \"GWheel\" 2\n"
    "  layer Vym_Texture_Render \"Texture\" 3\n";

class EngineDoorProgram : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(MakeFlowFile(folder.Root(), kFlow));
  }
};

QWidget* SliderRow(CPropertyView* view) {
  for (int i = 0; i < view->GetRowCount(); ++i)
    if (qobject_cast<CSkinSlider*>(view->GetRow(i).control)) return view->GetRow(i).control;
  return nullptr;
}

TEST_F(EngineDoorProgram, TheUiThreadChangesTheEngineThousandsOfTimesWhileTheRenderThreadDraws) {
  Violations violations;
  constexpr int kRounds = 600;  // each: two show/hide toggles, a slider move, a slot, a tap
  int round = 0, recalls = 0;
  int picturesBefore = 0, picturesAfter = 0;
  int textureSlot = -1;
  bool setUp = false, storedScenes = false;
  CQelALTShortCutBaseManager *blur = nullptr, *wheel = nullptr, *texture = nullptr;
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          [&] {  // the mixer selected opens its layers; two scenes to recall
            CQelRenderEngine* engine = TheScreenView()->GetEngine();
            blur = engine->QueryMixer("SoftBlur");
            wheel = engine->QueryRender("GWheel");
            texture = engine->QueryRender("Texture");
            if (!blur || !wheel || !texture) return true;
            CLayerSelectView* selector = TheMainFrame()->GetLayerSelectView();
            QTest::mouseDClick(selector, Qt::LeftButton, {}, CentreOf(selector, blur));
            storedScenes = TheMainFrame()->StoreScene(0);
            QTest::mouseDClick(selector, Qt::LeftButton, {}, CentreOf(selector, wheel));
            storedScenes = TheMainFrame()->StoreScene(1) && storedScenes;
            setUp = !CentreOf(selector, wheel).isNull() && !CentreOf(selector, texture).isNull();
            picturesBefore = OutputPictures();
            return true;
          },
          [&] {  // a batch of rounds per turn of the loop, so the pictures keep arriving
            if (!setUp) return true;
            CLayerSelectView* selector = TheMainFrame()->GetLayerSelectView();
            CPropertyView* properties = TheMainFrame()->GetPropertyScrollView()->GetPropertyView();
            CMediaGridView* grid = TheMainFrame()->GetMediaView()->GetGrid();
            CPublicGuiView* controller = TheTakePlayer()->GetPublicGui();
            for (int batch = 0; batch < 20 && round < kRounds; ++batch, ++round) {
              QTest::mouseDClick(selector, Qt::LeftButton, {}, CentreOf(selector, wheel));
              if (QWidget* slider = SliderRow(properties))
                QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(round % slider->width(), 13));
              QTest::mouseDClick(selector, Qt::LeftButton, {}, CentreOf(selector, texture));
              const QRect cell = CMediaGridView::CellRect(round % 25);
              QTest::mouseClick(grid, Qt::LeftButton, {}, cell.center());
              QTest::mouseClick(controller->GetButton(CPublicGuiView::kTapId), Qt::LeftButton, {}, QPoint(31, 21));
              if (round % 10 == 0) {
                QTest::keyClick(TheMainFrame(), round % 20 ? Qt::Key_F2 : Qt::Key_F1);
                ++recalls;
              }
            }
            if (round < kRounds) return false;
            picturesAfter = OutputPictures();
            int pos1 = -1;
            TheMainFrame()->GetMediaSlot(4, textureSlot, pos1);  // the texture is the current layer
            return true;
          },
          [&] { return OutputPictures() >= picturesAfter + 3; },  // and goes on after them
      });

  CvelmApp app(folder.Path().c_str());
  app.InitInstance();
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  ASSERT_TRUE(setUp) << "the flow's layers are not in the layer selector";
  EXPECT_TRUE(storedScenes);
  EXPECT_EQ(kRounds, round);
  EXPECT_EQ(kRounds / 10, recalls);
  EXPECT_EQ((kRounds - 1) % 25, textureSlot) << "the last slot chosen reached the layer";
  EXPECT_GE(picturesAfter - picturesBefore, 3) << "the output stalled under the changes";
  EXPECT_TRUE(violations.Seen().empty()) << violations.Seen().front();
  app.ExitInstance();
}

}  // namespace
}  // namespace apptest
