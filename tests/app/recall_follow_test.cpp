// Scenes recalled onto the output while the frames fade their public values in: the public
// controller and the property editor follow every recall, and read what the frames write only
// between frames. First with a stand-in render thread that moves the engine on frame by frame,
// then in the whole program, its panes worked every 10 ms while the real render thread draws.
#include <QTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LayerSelectView.h"
#include "MainFrame.h"
#include "PropertyScrollView.h"
#include "PropertyView.h"
#include "PublicGuiView.h"
#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "Qel_ColorValue.h"
#include "Qel_FloatValue.h"
#include "Qel_VectorValue.h"
#include "SkinColourButton.h"
#include "SkinSlider.h"
#include "VectorEdit.h"
#include "door_watch.h"
#include "layer_pane_fixture.h"
#include "loop_script.h"
#include "program_windows.h"
#include "test_time.h"
#include "velmEngineDoor.h"
#include "velmTakePlayerFrm.h"

namespace apptest {
namespace {

using namespace std::chrono_literals;

using doorwatch::Violations;

// A fade that starts midway ends on base + (target - base), a rounding away from the target.
bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

std::string First(const std::vector<std::string>& seen) { return seen.empty() ? std::string() : seen.front(); }

CQelValueBase* ValueNamed(CQelALTShortCutBaseManager* layer, const char* group, const char* name) {
  CQelParameter* values = layer ? layer->QueryParameter(group) : nullptr;
  for (int i = 0; values && i < values->GetValueNum(); ++i)
    if (CQelValueBase* value = values->GetVariable(i); value && std::strcmp(value->GetPropertyName(), name) == 0)
      return value;
  return nullptr;
}

// The render thread as far as the values go: frame after frame, inside the door, it moves pos 0
// of the engine on by a fixed step (the fade of a recalled scene included), drawing nothing.
class FrameLoop {
 public:
  static constexpr float kStep = 0.01f;

  FrameLoop(velmEngineDoor& door, CQelRenderEngine& engine) : m_door(door), m_engine(engine) {
    m_thread = std::thread([this] { Run(); });
  }
  ~FrameLoop() {
    m_stop = true;
    m_thread.join();
  }
  // Waits until count more frames have run; false only when the loop hung.
  bool WaitFrames(int count) {
    const int until = m_frames + count;
    const auto guard = std::chrono::steady_clock::now() + velmTestTime(120s);
    while (m_frames < until) {
      if (std::chrono::steady_clock::now() > guard) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

 private:
  void Run() {
    m_door.SetRenderThread(std::this_thread::get_id());
    float time = 0.0f;
    while (!m_stop) {
      {
        velmEngineDoor::Frame frame(m_door);
        m_engine.FrameMove(0, nullptr, time, kStep);
      }
      time += kStep;
      ++m_frames;
      std::this_thread::sleep_for(1ms);
    }
    m_door.SetRenderThread(std::thread::id());
  }

  velmEngineDoor& m_door;
  CQelRenderEngine& m_engine;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_frames{0};
  std::thread m_thread;
};

class RecallFollow : public LayerPaneTest {
 protected:
  void SetUp() override {
    LayerPaneTest::SetUp();
    if (HasFatalFailure()) return;
    door.Guard(engine.get());
    Show()->SetEngineDoor(&door);
    Show()->SetEngine(engine.get());
    Show()->SetThumbnailGrabber([](CDIBImage*) { return true; });
  }
  void TearDown() override {
    loop.reset();
    if (app) {
      Show()->ClearPublicSlots();
      Show()->SetEngineDoor(nullptr);
    }
    door.Guard(nullptr);
    LayerPaneTest::TearDown();
  }

  velmEngineDoor door;
  std::unique_ptr<FrameLoop> loop;
};

struct Scene {
  D3DXVECTOR3 light;
  D3DXCOLOR colour;
  float speed;
};

TEST_F(RecallFollow, ThePanesFollowRecalledScenesWhileTheFramesFadeTheirValues) {
  CQelRenderBase* gear = Render("Gear");
  ASSERT_TRUE(gear);
  auto* light = static_cast<CQel_VectorValue*>(ValueNamed(gear, "Action", "光源方向"));
  auto* colour = static_cast<CQel_ColorValue*>(ValueNamed(gear, "Action", "色"));
  auto* speed = static_cast<CQel_FloatValue*>(ValueNamed(gear, "Action", "回転速度"));
  ASSERT_TRUE(light && colour && speed);

  // In play mode the recalls go to the output and fade its public values in.
  SetPlayMode(true);
  CPublicGuiView controller(nullptr, nullptr, Show());
  CPropertyView properties(nullptr);
  properties.resize(CPropertyView::kWidth, CPropertyView::kHeight);
  // As the main frame does: the property editor follows every recall.
  QObject::connect(Show(), &velmShow::sceneRecalled, &properties, [&] { properties.Refresh(nullptr); });
  Show()->SetCurrentLayer(gear);
  ASSERT_GT(properties.Build(gear), 0);
  Show()->AssignPublicSlot(0, light);
  Show()->AssignPublicSlot(1, colour);
  Show()->AssignPublicSlot(2, speed);
  // A blend of a quarter bar: 0.5 s at 120 beats a minute, 50 frames of the loop.
  Show()->SetTransition(1, 0.25f);
  const Scene scenes[] = {
      {D3DXVECTOR3(1, 0, 0), D3DXCOLOR(1, 0, 0, 0), 0.2f},
      {D3DXVECTOR3(0, 1, 0), D3DXCOLOR(0, 0, 1, 0), 0.8f},
  };
  for (int slot = 0; slot < 2; ++slot) {
    {
      velmEngineDoor::Hold hold(&door, "a test's scene");
      light->SetValue(scenes[slot].light);
      colour->SetColor(scenes[slot].colour);
      speed->SetValue(scenes[slot].speed);
    }
    ASSERT_TRUE(Show()->StoreScene(slot));
  }

  Violations violations;
  loop = std::make_unique<FrameLoop>(door, *engine);
  ASSERT_TRUE(loop->WaitFrames(1));
  // Recalls land all along the fade of the one before; between them the panes show the values
  // again and again while the frames move them.
  for (int recall = 0; recall < 24; ++recall) {
    ASSERT_TRUE(Show()->RecallScene(recall % 2, false)) << recall;
    for (int look = 0; look < 4; ++look) {
      controller.Refresh(nullptr);
      properties.Refresh(nullptr);
      ASSERT_TRUE(loop->WaitFrames(1 + recall % 5));
    }
  }

  // From scene 0 at rest, scene 1 fades in: five frames on, the output's value is on its way.
  ASSERT_TRUE(Show()->RecallScene(0, false));
  ASSERT_TRUE(loop->WaitFrames(60));  // past the end of the fade
  ASSERT_TRUE(Show()->RecallScene(1, false));
  ASSERT_TRUE(loop->WaitFrames(5));
  D3DXVECTOR3 midway;
  {
    velmEngineDoor::Hold hold(&door, "a test's look");
    midway = light->GetValue(0);
  }
  EXPECT_GT(midway.y, 0.0f) << "the fade did not start";
  EXPECT_LT(midway.y, 1.0f) << "the value jumped instead of fading";
  // The panes show where the fade is heading: the recalled scene.
  auto* lightEdit = qobject_cast<CVectorEdit*>(controller.GetSlotControl(0));
  auto* colourButton = qobject_cast<CSkinColourButton*>(controller.GetSlotControl(1));
  auto* speedSlider = qobject_cast<CSkinSlider*>(controller.GetSlotControl(2));
  ASSERT_TRUE(lightEdit && colourButton && speedSlider);
  EXPECT_FLOAT_EQ(0.0f, lightEdit->GetX());
  EXPECT_FLOAT_EQ(1.0f, lightEdit->GetY());
  EXPECT_EQ(QColor(0, 0, 255), colourButton->GetColour());
  EXPECT_NEAR(1.0f - 0.8f, speedSlider->GetPos(), 1e-4f);
  bool editorShowsTheScene = false;
  for (int i = 0; i < properties.GetRowCount(); ++i)
    if (properties.GetRow(i).value == light) {
      auto* edit = qobject_cast<CVectorEdit*>(properties.GetRow(i).control);
      editorShowsTheScene = edit && edit->GetX() == 0.0f && edit->GetY() == 1.0f;
    }
  EXPECT_TRUE(editorShowsTheScene);

  // And the fade ends on the scene.
  ASSERT_TRUE(loop->WaitFrames(60));
  {
    velmEngineDoor::Hold hold(&door, "a test's look");
    EXPECT_EQ(scenes[1].light, light->GetValue(0));
    EXPECT_FLOAT_EQ(scenes[1].speed, speed->GetValue(0));
  }
  loop.reset();
  const std::vector<std::string> seen = violations.Seen();
  EXPECT_TRUE(seen.empty()) << seen.size() << " outside the door, the first: " << First(seen);
}

// ---------------------------------------------------------------------------------------------
// The whole program

// The blur mixer with the gear, whose light direction is a vector.
constexpr const char* kGearFlow =
    "identify \"VELMORA-FLOW-0001\"\n"
    "mixer SoftBlur_Mixer \"SoftBlur\" 1\n"
    "  layer Vym_GGear_Render \"Gear\" 2\n";

class RecallFollowProgram : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(MakeFlowFile(folder.Root(), kGearFlow));
  }
};

TEST_F(RecallFollowProgram, ThePanesWorkedEvery10msFollowFadingRecallsWhileTheOutputDraws) {
  Violations violations;
  constexpr int kTicks = 400;  // one action a tick of 10 ms: recalls, edits, looks
  const D3DXVECTOR3 lights[] = {D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0)};
  int tick = 0, recalls = 0;
  int picturesBefore = 0, picturesAfter = 0;
  bool setUp = false, stored = false, faded = false;
  CQel_VectorValue* light = nullptr;
  CQel_FloatValue* speed = nullptr;
  D3DXVECTOR3 shownByController{-1, -1, -1}, shownByEditor{-1, -1, -1};
  const auto lightNow = [&] {
    D3DXVECTOR3 v;
    UnderDoor([&] { v = light->GetValue(0); });
    return v;
  };
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          [&] {  // the gear on the output, its light and speed in the public slots, two scenes
            CQelRenderEngine* engine = TheScreenView()->GetEngine();
            CQelMixerBase* blur = engine->QueryMixer("SoftBlur");
            CQelRenderBase* gear = engine->QueryRender("Gear");
            if (!blur || !gear) return true;
            light = static_cast<CQel_VectorValue*>(ValueNamed(gear, "Action", "光源方向"));
            speed = static_cast<CQel_FloatValue*>(ValueNamed(gear, "Action", "回転速度"));
            if (!light || !speed) return true;
            UnderDoor([&] {
              blur->Show(0, true);
              gear->Show(0, true);
            });
            // Selected in the layer selector: the scenes bring the gear back to the editor.
            CLayerSelectView* selector = TheMainFrame()->GetLayerSelectView();
            QTest::mouseClick(selector, Qt::LeftButton, {}, CentreOf(selector, blur));
            QTest::mouseClick(selector, Qt::LeftButton, {}, CentreOf(selector, gear));
            if (TheMainFrame()->GetCurrentLayer() != gear) return true;
            CPublicGuiView* controller = TheTakePlayer()->GetPublicGui();
            controller->AssignSlot(0, light);
            controller->AssignSlot(1, speed);
            TheMainFrame()->SetTransition(1, 0.25f);
            stored = true;
            for (int slot = 0; slot < 2; ++slot) {
              UnderDoor([&] {
                light->SetValue(lights[slot]);
                speed->SetValue(0.2f + 0.6f * slot);
              });
              stored = TheMainFrame()->StoreScene(slot) && stored;
            }
            setUp = true;
            picturesBefore = OutputPictures();
            return true;
          },
          [&] {  // every tick one thing the operator does while the fades run
            if (!setUp) return true;
            CPropertyView* properties = TheMainFrame()->GetPropertyScrollView()->GetPropertyView();
            CPublicGuiView* controller = TheTakePlayer()->GetPublicGui();
            switch (tick % 4) {
              case 0:  // F1 and F2 in turn: scene 0 and scene 1
                QTest::keyClick(TheMainFrame(), recalls % 2 ? Qt::Key_F2 : Qt::Key_F1);
                ++recalls;
                break;
              case 1:  // the speed dragged on the public controller
                if (QWidget* slider = controller->GetSlotControl(1))
                  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(30 + tick % (slider->width() - 60), 13));
                break;
              case 2:  // the property editor shown again, as after an edit
                properties->Refresh(nullptr);
                break;
              default:  // the take player's lamps and the layer selector looked at
                TheTakePlayer()->UpdateLamps();
                TheMainFrame()->GetLayerSelectView()->repaint();
                break;
            }
            return ++tick >= kTicks;
          },
          [&] {  // the last recall: scene 1, over whatever the fades left
            QTest::keyClick(TheMainFrame(), Qt::Key_F2);
            picturesAfter = OutputPictures();
            return true;
          },
          Until([&] { return Near(lightNow(), lights[1]); }, &faded, std::chrono::seconds(60)),
          [&] {
            if (auto* edit = qobject_cast<CVectorEdit*>(TheTakePlayer()->GetPublicGui()->GetSlotControl(0)))
              shownByController = D3DXVECTOR3(edit->GetX(), edit->GetY(), edit->GetZ());
            CPropertyView* properties = TheMainFrame()->GetPropertyScrollView()->GetPropertyView();
            for (int i = 0; i < properties->GetRowCount(); ++i)
              if (auto* edit = qobject_cast<CVectorEdit*>(properties->GetRow(i).control))
                shownByEditor = D3DXVECTOR3(edit->GetX(), edit->GetY(), edit->GetZ());
            return true;
          },
          [&] { return OutputPictures() >= picturesAfter + 3; },  // and the output goes on
      },
      std::chrono::seconds(300));

  CvelmApp app(folder.Path().c_str());
  app.InitInstance();
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  ASSERT_TRUE(setUp) << "the flow's gear or its values are missing, or the gear could not be selected";
  EXPECT_TRUE(stored);
  EXPECT_GE(recalls, kTicks / 4);
  EXPECT_TRUE(faded) << "the last recall's fade did not end on its scene";
  EXPECT_TRUE(Near(lights[1], shownByController))
      << shownByController.x << ", " << shownByController.y << ", " << shownByController.z;
  EXPECT_TRUE(Near(lights[1], shownByEditor)) << shownByEditor.x << ", " << shownByEditor.y << ", " << shownByEditor.z;
  EXPECT_GE(picturesAfter - picturesBefore, 3) << "the output stalled under the recalls";
  const std::vector<std::string> seen = violations.Seen();
  EXPECT_TRUE(seen.empty()) << seen.size() << " outside the door, the first: " << First(seen);
  app.ExitInstance();
}

}  // namespace
}  // namespace apptest
