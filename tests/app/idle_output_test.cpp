// An output that cannot change is not drawn again: with every layer hidden the render thread
// keeps its clocks going but draws nothing, until something could change the picture (a value,
// a resized window, a thumbnail grab, a layer shown), and a shown layer is drawn every turn.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DIBImage.h"
#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "Qel_FloatValue.h"
#include "app_fixture.h"
#include "loop_script.h"
#include "velmEngineDoor.h"
#include "velmPictureWidget.h"
#include "program_windows.h"

namespace apptest {
namespace {

using namespace std::chrono_literals;
using IdleOutput = AppTest;

unsigned Drawn() { return TheScreenView()->GetDrawnFrameCount(); }

// The first float value of the layer.
CQel_FloatValue* AFloatOf(CQelRenderBase* layer) {
  for (auto [name, item] : *layer->GetParameterMap()) {
    auto* parameter = static_cast<CQelParameter*>(item);
    for (int i = 0; i < parameter->GetValueNum(); ++i)
      if (CQelValueBase* value = parameter->GetVariable(i); value && value->GetVariableType() == 1)
        return static_cast<CQel_FloatValue*>(value);
  }
  return nullptr;
}

unsigned Kept() { return TheScreenView()->GetKeptFrameCount(); }

// Whether the output rests: it kept its last picture for two turns since the last frame it drew
// (a turn only keeps the picture of an output at rest).
class Rest {
 public:
  bool Reached() {
    if (Drawn() != m_drawn) {
      m_drawn = Drawn();
      m_kept = Kept();
    }
    return Kept() - m_kept >= 2;
  }

 private:
  unsigned m_drawn = ~0u, m_kept = 0;
};

// What the output did over render turns: frames drawn and frames kept as they were.
struct Span {
  unsigned drawn = 0, kept = 0;
};

// A step that makes a change (none: nothing) and watches the output's next turns, however long
// they take: `turns` of them, or, with wake, until it has drawn and come to rest again (a wake
// that never comes gives up after a while, to be reported).
LoopScript::Step Watch(unsigned turns, Span& out, std::function<void()> change = {}, bool wake = false) {
  auto start = std::make_shared<LoopScript::Clock::time_point>();
  auto drawn = std::make_shared<unsigned>(), kept = std::make_shared<unsigned>();
  auto rest = std::make_shared<Rest>();
  return [=, &out] {
    if (*start == LoopScript::Clock::time_point{}) {
      *drawn = Drawn();
      *kept = Kept();
      if (change) change();
      *start = LoopScript::Clock::now();
      return false;
    }
    const bool rested = rest->Reached();
    out = {Drawn() - *drawn, Kept() - *kept};
    if (!wake) return out.drawn + out.kept >= turns;
    return (out.drawn > 0 && rested) || LoopScript::Clock::now() - *start > velmTestTime(kHangGuard);
  };
}

// Waits until the output has come to rest (the last change drawn).
LoopScript::Step Settle() {
  auto rest = std::make_shared<Rest>();
  return [=] { return rest->Reached(); };
}

TEST_F(IdleOutput, AnOutputThatCannotChangeIsDrawnOnlyWhenSomethingCouldChangeIt) {
  CQelRenderBase* wheel = nullptr;
  CDIBImage thumbnail;
  Span idle, afterValue, afterResize, afterGrab, shown, hiddenAgain;
  bool blackAfterHide = false;
  auto underDoor = [](auto change) {
    velmEngineDoor::Hold hold(TheScreenView()->GetEngineDoor(), "test change");
    change();
  };
  LoopScript script(
      {
          [&] { return OutputPictures() >= 3; },
          Settle(),
          Watch(12, idle),
          Watch(0, afterValue,
                [&] {  // a value of a hidden layer changes
                  wheel = TheScreenView()->GetEngine()->QueryRender("GWheel");
                  CQel_FloatValue* value = wheel ? AFloatOf(wheel) : nullptr;
                  if (value) underDoor([&] { value->SetValue(value->GetValue(0) + 0.25f); });
                },
                true),
          Settle(),
          Watch(0, afterResize,
                [&] {
                  QWidget* output = TheScreenView()->GetOutputWindow();
                  output->resize(output->width() - 8, output->height());
                },
                true),
          Settle(),
          Watch(0, afterGrab, [&] { TheScreenView()->GrabThumbnail(&thumbnail); }, true),
          Settle(),
          Watch(12, shown,
                [&] {
                  if (wheel)
                    underDoor([&] {
                      TheScreenView()->GetEngine()->QueryMixer("SoftBlur")->Show(0, true);
                      wheel->Show(0, true);
                    });
                }),
          [&] {
            if (wheel) underDoor([&] { TheScreenView()->GetEngine()->AllHide(0); });
            return true;
          },
          Settle(),
          Watch(12, hiddenAgain),
          [&] {  // the window has the last picture drawn, the black one, not the layer before it
            const QImage picture = TheScreenView()->GetOutputWindow()->GetPicture();
            blackAfterHide = !picture.isNull();
            for (int y = 0; blackAfterHide && y < picture.height(); ++y)
              for (int x = 0; blackAfterHide && x < picture.width(); ++x)
                blackAfterHide = (picture.pixel(x, y) & 0xFFFFFF) == 0;
            return true;
          },
      });

  CvelmApp app(folder.Path().c_str());
  app.InitInstance();
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  ASSERT_NE(wheel, nullptr);

  // Idle: the turns go on (the take and the beat keep their clocks) but nothing is drawn.
  EXPECT_EQ(0u, idle.drawn);
  EXPECT_GE(idle.kept, 12u);
  const struct {
    const char* what;
    const Span& span;
  } wakers[] = {{"a changed value", afterValue}, {"a resized window", afterResize}, {"a thumbnail grab", afterGrab}};
  for (const auto& w : wakers) {
    EXPECT_GE(w.span.drawn, 1u) << w.what << " was not drawn";
    EXPECT_LE(w.span.drawn, 3u) << w.what << " kept the output drawing";
  }
  // A shown layer moves: every turn draws.
  EXPECT_GE(shown.drawn, 12u);
  EXPECT_EQ(0u, shown.kept);
  EXPECT_EQ(0u, hiddenAgain.drawn);
  EXPECT_TRUE(blackAfterHide) << "the output kept a picture of the hidden layer";
  app.ExitInstance();
}

}  // namespace
}  // namespace apptest
