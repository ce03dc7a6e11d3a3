// The pictures the render thread hands the output window: one that is still held on the UI side
// (by the window, a queued call, or anyone who copied it) is never written again while the show
// goes on, and the output keeps arriving meanwhile.
#include <QImage>

#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "app_fixture.h"
#include "loop_script.h"
#include "velmEngineDoor.h"
#include "velmPictureWidget.h"
#include "program_windows.h"

namespace apptest {
namespace {

using OutputPictureTest = AppTest;

TEST_F(OutputPictureTest, AHeldPictureIsNeverWrittenWhileTheOutputGoesOn) {
  bool shown = false;
  QImage held, heldAsItWas;
  unsigned drawnAtShow = 0;
  int arrivedWhileHeld = 0;
  bool heldHandedAgain = false;
  auto watch = [&](const QImage& picture, unsigned) {
    if (held.isNull()) return;
    ++arrivedWhileHeld;
    if (picture.constBits() == held.constBits()) heldHandedAgain = true;
  };
  LoopScript script(
      {
          [&] {
            if (OutputPictures() < 3) return false;
            // A moving layer: every turn draws a new picture.
            CQelRenderEngine* engine = TheScreenView()->GetEngine();
            velmEngineDoor::Hold hold(TheScreenView()->GetEngineDoor(), "the test's layer");
            CQelRenderBase* wheel = engine->QueryRender("GWheel");
            CQelMixerBase* mixer = engine->QueryMixer("SoftBlur");
            shown = wheel && mixer;
            if (shown) {
              mixer->Show(0, true);
              wheel->Show(0, true);
            }
            drawnAtShow = DrawnFrames();
            return true;
          },
          [&] {
            if (!shown) return true;
            if (!OutputShowsFrameAfter(drawnAtShow + 2)) return false;
            held = TheScreenView()->GetOutputWindow()->GetPicture();
            heldAsItWas = held.copy();
            TheScreenView()->GetOutputWindow()->SetPictureWatcher(watch);
            return true;
          },
          [&] {
            if (arrivedWhileHeld < 12) return false;
            TheScreenView()->GetOutputWindow()->SetPictureWatcher({});
            return true;
          },
      });
  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  ASSERT_TRUE(shown) << "the program's flow has no GWheel under SoftBlur";
  ASSERT_FALSE(held.isNull());
  EXPECT_FALSE(heldHandedAgain) << "the held picture's pixels were handed to the window again";
  EXPECT_TRUE(held == heldAsItWas) << "the held picture was written while it was held";
  EXPECT_EQ(0, app.ExitInstance());
}

}  // namespace
}  // namespace apptest
