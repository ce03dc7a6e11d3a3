// Makes the program folder's sample scene bank with the program itself: the whole program starts
// on a program folder, each scene is set up in edit mode (layers shown, values set, the
// transition chosen), left to run in the preview, stored on its function key (the program grabs
// the thumbnail), and the bank is saved as a scene file.
//
//   make_scene_bank <program folder> <scene file>   makes the bank
//   make_scene_bank <program folder> --list         prints every layer's groups and values
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "MainFrame.h"
#include "MediaManager.h"
#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Qel_StringValue.h"
#include "Qel_VectorValue.h"
#include "velmApp.h"
#include "velmQtUIServices.h"
#include "velmScreenView.h"
#include "velmUIServices.h"

namespace {

using Clock = std::chrono::steady_clock;

// One value of a scene: "layer/group/value" and what it becomes. Floats, enum indices and
// media slots take x; colours take x, y, z (red, green, blue); vectors take x, y, z.
struct Setting {
  const char* path;
  float x, y = 0.0f, z = 0.0f;
};

struct Scene {
  const char* title;
  std::vector<const char*> layers;  // shown on the output, in the mixer SoftBlur
  std::vector<Setting> settings;
  int transition;  // the scene-control pane's list: 0 none, 1 blend, 2 fade out-in, ...
  float transitionTime;
};

// How long a scene runs before the store takes its thumbnail.
constexpr std::chrono::milliseconds kSettle{1500};

CQelALTShortCutBaseManager* FindOwner(CQelRenderEngine* engine, const std::string& name) {
  if (name == "engine") return engine;
  if (CQelMixerBase* mixer = engine->QueryMixer(name.c_str())) return mixer;
  return engine->QueryRender(name.c_str());
}

CQelValueBase* FindValue(CQelRenderEngine* engine, const std::string& path) {
  const std::size_t a = path.find('/');
  const std::size_t b = path.find('/', a + 1);
  if (a == std::string::npos || b == std::string::npos) return nullptr;
  CQelALTShortCutBaseManager* owner = FindOwner(engine, path.substr(0, a));
  if (!owner) return nullptr;
  CQelParameter* group = owner->QueryParameter(path.substr(a + 1, b - a - 1).c_str());
  if (!group) return nullptr;
  const std::string name = path.substr(b + 1);
  for (int i = 0; i < group->GetValueNum(); ++i) {
    CQelValueBase* value = group->GetVariable(i);
    if (value && name == value->GetPropertyName()) return value;
  }
  return nullptr;
}

// Scenes are set up in edit mode, on pos 1 (the preview), so that each has run for a while when
// the store takes its thumbnail from there.
constexpr int kPos = 1;

bool Apply(CQelRenderEngine* engine, const Setting& setting) {
  CQelValueBase* value = FindValue(engine, setting.path);
  if (!value) {
    std::fprintf(stderr, "no value %s\n", setting.path);
    return false;
  }
  switch (value->GetVariableType()) {
    case 0: static_cast<CQel_PlugInCommValue*>(value)->SetData(kPos, static_cast<int>(setting.x)); break;
    case 1: static_cast<CQel_FloatValue*>(value)->SetValue(kPos, setting.x); break;
    case 2: static_cast<CQel_EnumValue*>(value)->SetValue(kPos, static_cast<BYTE>(setting.x)); break;
    case 3: static_cast<CQel_ColorValue*>(value)->SetColor(kPos, D3DXCOLOR(setting.x, setting.y, setting.z, 1.0f)); break;
    case 5: static_cast<CQel_VectorValue*>(value)->SetValue(kPos, D3DXVECTOR3(setting.x, setting.y, setting.z)); break;
    default: std::fprintf(stderr, "%s: a kind this tool does not set\n", setting.path); return false;
  }
  return true;
}

void ListOwner(CQelALTShortCutBaseManager* owner) {
  std::printf("%s\n", owner->GetInstanceID());
  CMapStringToPtr* map = owner->GetParameterMap();
  POSITION at = map->GetStartPosition();
  while (at) {
    CString key;
    void* item = nullptr;
    map->GetNextAssoc(at, key, item);
    auto* group = static_cast<CQelParameter*>(item);
    for (int i = 0; i < group->GetValueNum(); ++i) {
      CQelValueBase* value = group->GetVariable(i);
      std::printf("  %s/%s kind %d:", static_cast<const char*>(key), value->GetPropertyName(),
                  value->GetVariableType());
      switch (value->GetVariableType()) {
        case 0: std::printf(" %d", static_cast<CQel_PlugInCommValue*>(value)->GetData(0)); break;
        case 1: std::printf(" %g", static_cast<CQel_FloatValue*>(value)->GetValue(0)); break;
        case 2: {
          auto* e = static_cast<CQel_EnumValue*>(value);
          std::printf(" %d of", e->GetSelectedIndex(0));
          for (int c = 0; c < e->GetCandidacyCount(); ++c) std::printf(" [%s]", e->GetCandidacy(c));
          break;
        }
        case 3: {
          const D3DXCOLOR c = static_cast<CQel_ColorValue*>(value)->GetColor(0);
          std::printf(" %g %g %g", c.r, c.g, c.b);
          break;
        }
        case 4: std::printf(" \"%s\"", static_cast<CQel_StringValue*>(value)->GetCaption(0)); break;
        case 5: {
          const D3DXVECTOR3 v = static_cast<CQel_VectorValue*>(value)->GetValue(0);
          std::printf(" %g %g %g", v.x, v.y, v.z);
          break;
        }
        default: break;
      }
      std::printf("\n");
    }
  }
}

void ListAll(CQelRenderEngine* engine) {
  ListOwner(engine);
  for (const char* mixerName : {"SoftBlur"}) {
    CQelMixerBase* mixer = engine->QueryMixer(mixerName);
    if (!mixer) continue;
    ListOwner(mixer);
    for (int i = 0; i < mixer->GetRenderBaseNum(); ++i) ListOwner(mixer->GetRenderBase(i));
  }
}

// The mixer's picture effects (its "Effect/ｴﾌｪｸﾄ" list) and splits ("Effect/分割").
constexpr float kNoEffect = 0, kAfterImage = 3, kRotatingAfterImage = 4;
constexpr float kSplit1x1 = 0, kSplit2x2 = 1, kSplit3x3 = 2, kMirror1 = 6, kMirror2 = 7;
// The transitions of the scene-control pane, in its list's order.
constexpr int kBlend = 1, kFadeOutIn = 2, kScroll = 3, kAlternate = 4, kCube = 5, kSquares = 6,
              kMosaic = 7, kFlash = 8, kBlackIn = 9;

// The mixer's settings every scene states, so that none inherits the one before.
std::vector<Setting> Mixer(float effect, float split, float rotate = 0.5f, float zoom = 0.5f, float bright = 1.0f) {
  return {{"SoftBlur/Effect/ｴﾌｪｸﾄ", effect}, {"SoftBlur/Effect/分割", split},
          {"SoftBlur/Effect/回転", rotate},   {"SoftBlur/Effect/拡大縮小", zoom},
          {"SoftBlur/輝度/明るさ", bright},    {"SoftBlur/輝度/赤", 1.0f},
          {"SoftBlur/輝度/緑", 1.0f},          {"SoftBlur/輝度/青", 1.0f}};
}

std::vector<Setting> With(std::vector<Setting> mixer, std::vector<Setting> layers) {
  mixer.insert(mixer.end(), layers.begin(), layers.end());
  return mixer;
}

// The scenes of the sample bank in slot order: F1 to F12, then Shift+F1 to Shift+F12. Every layer here looks good in silence and without
// a camera: the live-input layers are fed by the final mixer.
const std::vector<Scene> kScenes = {
    {"tunnel dive",
     {"GTunnel", "LightRibbon"},
     With(Mixer(kNoEffect, kSplit1x1),
          {{"GTunnel/Action/タイプ", 1}, {"GTunnel/Action/明るさ", 0.7f}, {"GTunnel/Action/速さ", 0.6f},
           {"LightRibbon/Parameter/回転速度", 0.4f}, {"LightRibbon/Parameter/長さ", 0.7f}}),
     kBlend, 1.0f},
    {"movie cube",
     {"Background", "Movie"},
     With(Mixer(kNoEffect, kSplit1x1),
          {{"Background/Render/ﾀｲﾌﾟ", 0}, {"Background/Render/明るさ", 0.35f},
           {"Background/Render/カラー", 0.4f, 0.5f, 1.0f}, {"Movie/Display/表示", 2},
           {"Movie/Display/明るさ", 1.0f}, {"Movie/Display/再生速度", 0.5f}}),
     kCube, 1.0f},
    {"flash mirror",
     {"GWire", "Flash"},
     With(Mixer(kNoEffect, kMirror1),
          {{"GWire/Action/タイプ", 1}, {"GWire/Action/明るさ", 0.6f}, {"GWire/Action/色", 0.3f, 0.9f, 1.0f},
           {"Flash/Blend/表示", 0}, {"Flash/Blend/明るさ", 1.0f}}),
     kFlash, 0.5f},
    {"knot and butterflies",
     {"GKnot", "Particle"},
     With(Mixer(kRotatingAfterImage, kSplit1x1),
          {{"GKnot/Action/タイプ", 1}, {"GKnot/Action/明るさ", 1.0f}, {"GKnot/Action/太さ", 0.6f},
           {"Particle/Action/タイプ", 3}, {"Particle/Action/明るさ", 0.8f}, {"Particle/Parameter/カラフル度", 0.8f}}),
     kBlend, 2.0f},
    {"sky and mountains",
     {"Background", "FractalMountain"},
     With(Mixer(kNoEffect, kSplit1x1),
          {{"Background/Render/ﾀｲﾌﾟ", 2}, {"Background/Render/明るさ", 0.8f},
           {"Background/Render/カラー", 1.0f, 0.8f, 0.6f}, {"FractalMountain/Action/速度", 0.4f},
           {"FractalMountain/Action/首振り", 0.3f}, {"FractalMountain/Action/ワイヤーフレーム", 0}}),
     kFadeOutIn, 1.5f},
    {"picture ring",
     {"Background", "PictureMove", "TextureRing"},
     With(Mixer(kNoEffect, kSplit1x1),
          {{"Background/Render/ﾀｲﾌﾟ", 0}, {"Background/Render/明るさ", 0.3f},
           {"Background/Render/カラー", 0.6f, 0.3f, 1.0f}, {"PictureMove/Action/タイプ", 1}, {"PictureMove/Action/明るさ", 0.9f}, {"PictureMove/Action/速さ", 0.4f},
           {"TextureRing/Parameter/明るさ", 1.0f}, {"TextureRing/Parameter/速度", 0.4f},
           {"TextureRing/Parameter/直径", 0.7f}}),
     kScroll, 1.0f},
    {"gears in smoke",
     {"Background", "GGear"},
     With(Mixer(kNoEffect, kSplit2x2),
          {{"Background/Render/ﾀｲﾌﾟ", 1}, {"Background/Render/明るさ", 0.5f},
           {"Background/Render/カラー", 1.0f, 0.5f, 0.2f}, {"GGear/Action/カメラ", 1},
           {"GGear/Action/色", 1.0f, 0.8f, 0.4f}, {"GGear/Action/回転速度", 0.6f}}),
     kSquares, 1.0f},
    {"chrome model",
     {"Dust", "3DModel"},
     With(Mixer(kNoEffect, kSplit1x1),
          {{"Dust/Blend/ﾀｲﾌﾟ", 1}, {"Dust/Blend/明るさ", 0.5f}, {"3DModel/Shape/表現", 0},
           {"3DModel/Shape/ｶﾒﾗ", 1}, {"3DModel/Shape/ﾊﾟﾗﾒｰﾀ", 0.5f}}),
     kMosaic, 1.0f},
    {"spike ball",
     {"GWheel", "SpikeBall"},
     With(Mixer(kAfterImage, kSplit1x1),
          {{"GWheel/Action/形状", 0}, {"GWheel/Action/明るさ", 0.7f}, {"GWheel/Action/色", 0.3f, 0.8f, 1.0f},
           {"SpikeBall/Parameter/明るさ", 1.0f}, {"SpikeBall/Parameter/刺の長さ", 0.5f},
           {"SpikeBall/Parameter/加算合成", 1}}),
     kBlend, 0.5f},
    {"blob feedback",
     {"Background", "GBlob", "StackPanel"},
     With(Mixer(kNoEffect, kSplit1x1),
          {{"Background/Render/ﾀｲﾌﾟ", 0}, {"Background/Render/明るさ", 0.25f},
           {"Background/Render/カラー", 0.3f, 1.0f, 0.6f}, {"GBlob/Action/ﾀｲﾌﾟ", 0}, {"GBlob/Action/明るさ", 1.0f},
           {"StackPanel/Action/入力", 1}, {"StackPanel/Action/カメラ", 2}, {"StackPanel/Action/不透明度", 0.8f}}),
     kAlternate, 1.0f},
    {"jellyfish rail",
     {"Rail", "StackRot"},
     With(Mixer(kNoEffect, kSplit1x1),
          {{"Rail/Action/カメラ", 0}, {"Rail/Action/明るさ", 0.7f}, {"Rail/Action/色", 0.4f, 1.0f, 0.7f},
           {"StackRot/Action/タイプ", 2}, {"StackRot/Action/明るさ", 0.7f}}),
     kBlackIn, 1.0f},
    {"movie panels",
     {"Movie", "LightPanel"},
     With(Mixer(kNoEffect, kSplit1x1),
          {{"Movie/Display/表示", 1}, {"Movie/Display/明るさ", 0.8f}, {"Movie/Display/再生速度", 0.5f},
           {"LightPanel/Action/入力", 1}, {"LightPanel/Action/カメラ", 0},
           {"LightPanel/Action/ライン色", 1.0f, 0.4f, 0.8f}}),
     kBlend, 1.0f},

    // The second row, Shift+F1 to Shift+F12.
    {"wire tunnel",
     {"GTunnel", "GWire"},
     With(Mixer(kNoEffect, kMirror2),
          {{"GTunnel/Action/タイプ", 0}, {"GTunnel/Action/明るさ", 0.6f}, {"GTunnel/Action/速さ", 0.7f},
           {"GWire/Action/タイプ", 0}, {"GWire/Action/明るさ", 0.5f}, {"GWire/Action/色", 1.0f, 0.5f, 0.2f}}),
     kBlend, 1.0f},
    {"movie tiles",
     {"Movie"},
     With(Mixer(kNoEffect, kSplit3x3),
          {{"Movie/Display/表示", 0}, {"Movie/Display/明るさ", 1.0f}, {"Movie/Display/再生速度", 0.5f}}),
     kMosaic, 1.0f},
    {"flash cube",
     {"Background", "Flash"},
     With(Mixer(kNoEffect, kSplit1x1),
          {{"Background/Render/ﾀｲﾌﾟ", 1}, {"Background/Render/明るさ", 0.4f},
           {"Background/Render/カラー", 0.3f, 0.5f, 1.0f}, {"Flash/Blend/表示", 3}, {"Flash/Blend/明るさ", 1.0f}}),
     kCube, 1.0f},
    {"dome and ribbons",
     {"Landscape", "LightRibbon"},
     With(Mixer(kNoEffect, kSplit1x1),
          {{"Landscape/Action/タイプ", 1}, {"Landscape/Action/明るさ", 0.7f}, {"Landscape/Action/カメラパン1", 0.3f},
           {"LightRibbon/Parameter/明るさ", 1.0f}, {"LightRibbon/Parameter/長さ", 0.8f}}),
     kFadeOutIn, 2.0f},
    {"star in the sky",
     {"Background", "NonTexture3DModel"},
     With(Mixer(kNoEffect, kSplit1x1),
          {{"Background/Render/ﾀｲﾌﾟ", 2}, {"Background/Render/明るさ", 0.6f},
           {"Background/Render/カラー", 0.6f, 0.8f, 1.0f}, {"NonTexture3DModel/Shape/ﾃﾞｨﾌｭｰｽﾞ", 1.0f, 0.6f, 0.2f},
           {"NonTexture3DModel/Shape/ｱﾝﾋﾞｴﾝﾄ", 0.2f, 0.1f, 0.3f}, {"NonTexture3DModel/Shape/ｽﾍﾟｷｭﾗ", 1}}),
     kScroll, 1.0f},
    {"bumped model",
     {"Dust", "Bump3DModel"},
     With(Mixer(kNoEffect, kSplit1x1),
          {{"Dust/Blend/ﾀｲﾌﾟ", 0}, {"Dust/Blend/明るさ", 0.4f}, {"Bump3DModel/Shape/回転速度", 0.6f}}),
     kBlend, 1.0f},
    {"spiral cubes",
     {"GKnot", "GCube"},
     With(Mixer(kNoEffect, kSplit2x2),
          {{"GKnot/Action/タイプ", 2}, {"GKnot/Action/明るさ", 1.0f}, {"GCube/Action/明るさ", 1.0f},
           {"GCube/Action/残像の色", 0.4f, 0.8f, 1.0f}}),
     kSquares, 1.0f},
    {"strange attractor",
     {"Background", "Particle"},
     With(Mixer(kNoEffect, kSplit1x1),
          {{"Background/Render/ﾀｲﾌﾟ", 1}, {"Background/Render/明るさ", 0.35f},
           {"Background/Render/カラー", 0.7f, 0.3f, 1.0f}, {"Particle/Action/タイプ", 2}, {"Particle/Action/明るさ", 1.0f}, {"Particle/Parameter/カラフル度", 1.0f}}),
     kBlend, 2.0f},
    {"turning textures",
     {"Texture", "GGear"},
     With(Mixer(kNoEffect, kSplit1x1),
          {{"Texture/Render/タイプ", 1}, {"Texture/Render/明るさ", 0.6f}, {"GGear/Action/カメラ", 2},
           {"GGear/Action/色", 0.6f, 0.9f, 1.0f}}),
     kAlternate, 1.0f},
    {"exploding movie",
     {"Movie", "MovieParticle"},
     With(Mixer(kNoEffect, kSplit1x1),
          {{"Movie/Display/表示", 1}, {"Movie/Display/明るさ", 0.6f}, {"MovieParticle/Action/入力", 1},
           {"MovieParticle/Action/タイプ", 1}, {"MovieParticle/Action/速度", 0.5f}}),
     kFlash, 0.5f},
    {"dancing light",
     {"Rail", "StackRot"},
     With(Mixer(kNoEffect, kSplit1x1),
          {{"Rail/Action/カメラ", 1}, {"Rail/Action/明るさ", 0.6f}, {"Rail/Action/色", 1.0f, 0.6f, 0.3f},
           {"StackRot/Action/タイプ", 3}, {"StackRot/Action/明るさ", 0.8f}}),
     kBlackIn, 1.0f},
    {"tentacle panels",
     {"GBlob", "Panel"},
     With(Mixer(kNoEffect, kSplit1x1),
          {{"GBlob/Action/ﾀｲﾌﾟ", 1}, {"GBlob/Action/明るさ", 1.0f}, {"Panel/Action/入力", 1},
           {"Panel/Action/タイプ", 0}, {"Panel/Action/明るさ", 0.6f}}),
     kBlend, 1.0f},
};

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
    // Each scene takes two turns: set up and left to run, then stored.
    const std::size_t scene = next / 2;
    if (scene == kScenes.size()) {
      if (!frame->StoreSceneFile(output.c_str())) failed = true;
      return finish();
    }
    const Scene& s = kScenes[scene];
    if (next % 2 == 0) {
      // The scene is set up between frames, as the control panel changes the engine.
      velmEngineDoor::Hold hold(view->GetEngineDoor(), "sample scene");
      engine->AllHide(kPos);
      CQelMixerBase* mixer = engine->QueryMixer("SoftBlur");
      if (mixer) mixer->Show(kPos, true);
      for (const char* name : s.layers) {
        CQelRenderBase* layer = engine->QueryRender(name);
        if (!layer) {
          std::fprintf(stderr, "%s: no layer %s\n", s.title, name);
          failed = true;
          continue;
        }
        layer->Show(kPos, true);
      }
      for (const Setting& setting : s.settings)
        if (!Apply(engine, setting)) failed = true;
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
