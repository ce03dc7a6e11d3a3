// Makes the program folder's sample scene bank with the program itself: the whole program starts
// on a program folder, each scene of the table (SampleScenes.cpp) is set up in edit mode from
// every layer's defaults (layers shown, values set, the transition chosen), left to run in the
// preview, stored on its function key (the program grabs the thumbnail), and the bank is saved
// as a scene file.
//
//   make_scene_bank <program folder> <scene file>   makes the bank
//   make_scene_bank <program folder> --list         prints every layer's groups and values
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <string>

#include "MainFrame.h"
#include "MediaManager.h"
#include "QelRenderEngine.h"
#include "QelValueBase.h"
#include "SampleScenes.h"
#include "mfc/cmemfile.h"
#include "velmApp.h"
#include "velmQtUIServices.h"
#include "velmScreenView.h"
#include "velmUIServices.h"

namespace {

using Clock = std::chrono::steady_clock;
using sample_scenes::Scene;

// How long a scene runs before the store takes its thumbnail.
constexpr std::chrono::milliseconds kSettle{1500};

// Scenes are set up in edit mode, on pos 1 (the preview), so that each has run for a while when
// the store takes its thumbnail from there.
constexpr int kPos = 1;

void ListAll(CQelRenderEngine* engine) {
  std::string owner;
  sample_scenes::ForEachValue(engine, [&](const std::string& path, CQelValueBase& value) {
    const std::size_t slash = path.find('/');
    if (path.substr(0, slash) != owner) {
      owner = path.substr(0, slash);
      std::printf("%s\n", owner.c_str());
    }
    std::printf("  %s kind %d: %s\n", path.c_str() + slash + 1, value.GetVariableType(),
                sample_scenes::ValueText(value, 0).c_str());
  });
}

// The engine's whole state on pos, as a scene holds it.
bool Keep(CQelRenderEngine* engine, CMemFile& state) {
  CArchive ar(&state, CArchive::store);
  const bool kept = engine->Serialize(kPos, ar);
  ar.Close();
  state.SeekToBegin();
  return kept;
}

bool PutBack(CQelRenderEngine* engine, CMemFile& state) {
  state.SeekToBegin();
  CArchive ar(&state, CArchive::load);
  return engine->Serialize(kPos, ar);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_scene_bank <program folder> <scene file> | --list\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string output = argv[2];
  const bool list = output == "--list";
  QApplication application(argc, argv);
  CvelmApp app(folder.c_str());

  // The steps run from inside the program's message loop once it is up.
  std::size_t next = 0;
  Clock::time_point waitUntil{};
  bool failed = false, done = false;
  CMemFile defaults(1024);
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    CMainFrame* frame = velmGetApp()->GetMainFrame();
    velmScreenView* view = velmGetApp()->GetScreenView();
    if (done || !frame || !view || !view->GetEngine()) return;
    if (Clock::now() < waitUntil) return;
    CQelRenderEngine* engine = view->GetEngine();
    auto finish = [&] {
      done = true;
      // The scratch folder's default media list is not worth a question at close.
      if (view->GetMediaManager()) view->GetMediaManager()->SetModified(false);
      frame->PostClose();
    };
    if (waitUntil == Clock::time_point{}) {
      // Let the first frames come before anything changes.
      if (!list && velmGetApp()->IsPlayMode()) frame->OnPlayMode();
      waitUntil = Clock::now() + std::chrono::seconds(2);
      return;
    }
    if (list) {
      ListAll(engine);
      return finish();
    }
    const std::vector<Scene>& scenes = sample_scenes::Scenes();
    if (next == 0) {
      // Nothing has changed the layers yet: this is every value's default, which each scene
      // starts from, so none carries a value of the one before (a scene holds every layer,
      // the hidden ones too).
      velmEngineDoor::Hold hold(view->GetEngineDoor(), "sample scene");
      if (!Keep(engine, defaults)) {
        std::fprintf(stderr, "the layers' defaults could not be kept\n");
        failed = true;
        return finish();
      }
    }
    // Each scene takes two turns: set up and left to run, then stored.
    const std::size_t scene = next / 2;
    if (scene == scenes.size()) {
      if (!frame->StoreSceneFile(output.c_str())) failed = true;
      return finish();
    }
    const Scene& s = scenes[scene];
    if (next % 2 == 0) {
      // The scene is set up between frames, as the control panel changes the engine.
      velmEngineDoor::Hold hold(view->GetEngineDoor(), "sample scene");
      if (!PutBack(engine, defaults) || !sample_scenes::Apply(engine, kPos, s)) failed = true;
      frame->SetTransition(s.transition, s.transitionTime);
      waitUntil = Clock::now() + kSettle;
    } else {
      frame->SetTransition(s.transition, s.transitionTime);
      if (!frame->StoreScene(static_cast<int>(scene))) {
        std::fprintf(stderr, "%s: not stored\n", s.title);
        failed = true;
      } else {
        std::printf("%sF%zu %s\n", scene < 12 ? "" : "Shift+", scene % 12 + 1, s.title);
      }
    }
    ++next;
  });
  timer.start();
  // The program's own dialogs, as when it runs by itself.
  velmQtUIServices dialogs;
  velmSetUIServices(&dialogs);
  app.InitInstance();
  app.ExitInstance();
  velmSetUIServices(nullptr);
  return failed || !done ? 1 : 0;
}
