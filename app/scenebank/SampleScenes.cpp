/*
 * Holds the sample bank's scene table and the helpers that apply it to a render engine and read
 * the layer tree back. A scene names layers to show in the mixer kMixer and settings addressed by
 * "owner/group/value" paths. Apply shows those layers and routes each setting through FindValue,
 * which resolves the owner, the group and the value by name. ForEachValue walks the engine, its
 * layers and every mixer under the root work flow, building the same three-part paths. ValueText
 * turns any value on a pos into text, so a caller can compare two states or print them.
 */
#include "SampleScenes.h"

#include <cstdio>

#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelWorkFlow.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Qel_StringValue.h"
#include "Qel_VectorValue.h"

namespace sample_scenes {
namespace {

// The mixer's picture effects (its "Effect/ｴﾌｪｸﾄ" list) and splits ("Effect/分割").
constexpr float kNoEffect = 0, kAfterImage = 3, kRotatingAfterImage = 4;
// Split and effect choices are enum indices held as floats, because Setting carries only floats;
// ApplySetting casts x to BYTE for enum values, so kMirror1 selects index 6 of the mixer's split
// list.
constexpr float kSplit1x1 = 0, kSplit2x2 = 1, kSplit3x3 = 2, kMirror1 = 6, kMirror2 = 7;
// The transitions of the scene-control pane, in its list's order.
constexpr int kBlend = 1, kFadeOutIn = 2, kScroll = 3, kAlternate = 4, kCube = 5, kSquares = 6,
              kMosaic = 7, kFlash = 8, kBlackIn = 9;

// The mixer's settings, stated by every scene.
std::vector<Setting> Mixer(float effect, float split, float rotate = 0.5f, float zoom = 0.5f, float bright = 1.0f) {
  // Always yields eight settings in this order, with the three colour channels fixed at 1.0; a
  // scene that omits rotate, zoom and bright gets 0.5, 0.5 and 1.0. Because every scene starts
  // from this list, each scene states the mixer's effect values explicitly.
  return {{"SoftBlur/Effect/ｴﾌｪｸﾄ", effect}, {"SoftBlur/Effect/分割", split},
          {"SoftBlur/Effect/回転", rotate},   {"SoftBlur/Effect/拡大縮小", zoom},
          {"SoftBlur/輝度/明るさ", bright},    {"SoftBlur/輝度/赤", 1.0f},
          {"SoftBlur/輝度/緑", 1.0f},          {"SoftBlur/輝度/青", 1.0f}};
}

// The mixer's settings come first and the layer settings are appended after them, so Apply sets
// them in that order; if a path appeared twice, the later entry would be the one left in the
// engine.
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

// The name "engine" is reserved for the render engine itself. Mixers are searched before layers,
// so a mixer and a layer sharing a name resolve to the mixer. Null when neither exists.
CQelALTShortCutBaseManager* FindOwner(CQelRenderEngine* engine, const std::string& name) {
  if (name == "engine") return engine;
  if (CQelMixerBase* mixer = engine->QueryMixer(name.c_str())) return mixer;
  return engine->QueryRender(name.c_str());
}

// Splits the path at its first two slashes only: for "GTunnel/Action/speed" the owner is
// "GTunnel", the group "Action" and the value name "speed". Anything after the second slash,
// further slashes included, is taken as the value name.
CQelValueBase* FindValue(CQelRenderEngine* engine, const std::string& path) {
  const std::size_t a = path.find('/');
  const std::size_t b = path.find('/', a + 1);
  // A path with fewer than two slashes is refused here. The find from a + 1 is only trusted once
  // both positions have been checked.
  if (a == std::string::npos || b == std::string::npos) return nullptr;
  CQelALTShortCutBaseManager* owner = FindOwner(engine, path.substr(0, a));
  if (!owner) return nullptr;
  CQelParameter* group = owner->QueryParameter(path.substr(a + 1, b - a - 1).c_str());
  if (!group) return nullptr;
  const std::string name = path.substr(b + 1);
  // Linear search by property name over the group's values; null entries are skipped and the first
  // match wins.
  for (int i = 0; i < group->GetValueNum(); ++i) {
    CQelValueBase* value = group->GetVariable(i);
    if (value && name == value->GetPropertyName()) return value;
  }
  return nullptr;
}

// On a missing path the reason goes to stderr and nothing is changed, so the caller can keep
// applying the rest and report every problem.
bool ApplySetting(CQelRenderEngine* engine, int pos, const Setting& setting) {
  CQelValueBase* value = FindValue(engine, setting.path);
  if (!value) {
    std::fprintf(stderr, "no value %s\n", setting.path);
    return false;
  }
  // Variable kinds: 0 takes x truncated to int (0.9 becomes 0); 1 takes x as is; 2 takes x as an
  // index cast to BYTE; 3 takes x, y and z as red, green and blue with alpha 1; 5 takes x, y and z
  // as a vector.
  switch (value->GetVariableType()) {
    case 0: static_cast<CQel_PlugInCommValue*>(value)->SetData(pos, static_cast<int>(setting.x)); break;
    case 1: static_cast<CQel_FloatValue*>(value)->SetValue(pos, setting.x); break;
    case 2: static_cast<CQel_EnumValue*>(value)->SetValue(pos, static_cast<BYTE>(setting.x)); break;
    case 3: static_cast<CQel_ColorValue*>(value)->SetColor(pos, D3DXCOLOR(setting.x, setting.y, setting.z, 1.0f)); break;
    case 5: static_cast<CQel_VectorValue*>(value)->SetValue(pos, D3DXVECTOR3(setting.x, setting.y, setting.z)); break;
    // Kind 4, a string value, can be read by ValueText but not set from a Setting, because Setting
    // has no text field; it lands here with any unknown kind.
    default: std::fprintf(stderr, "%s: a kind this table does not set\n", setting.path); return false;
  }
  return true;
}

using Visit = std::function<void(const std::string&, CQelValueBase&)>;

// Visits every group in the owner's parameter map, in the map's iteration order rather than any
// sorted order. The key of each association is the group name. Each visited path is built as
// name/group/value, the same three parts that FindValue splits.
void VisitOwner(const std::string& name, CQelALTShortCutBaseManager& owner, const Visit& visit) {
  CMapStringToPtr* map = owner.GetParameterMap();
  POSITION at = map->GetStartPosition();
  while (at) {
    CString key;
    void* item = nullptr;
    map->GetNextAssoc(at, key, item);
    auto* group = static_cast<CQelParameter*>(item);
    for (int i = 0; i < group->GetValueNum(); ++i)
      if (CQelValueBase* value = group->GetVariable(i))
        visit(name + "/" + key.str() + "/" + value->GetPropertyName(), *value);
  }
}

// Depth first: the mixer's own values, then its layers, then each child mixer with its whole
// subtree before the next sibling. Null layers and null children are skipped.
void VisitMixer(CQelMixerBase& mixer, const Visit& visit) {
  VisitOwner(mixer.GetInstanceID(), mixer, visit);
  for (int i = 0; i < mixer.GetRenderBaseNum(); ++i)
    if (CQelRenderBase* layer = mixer.GetRenderBase(i)) VisitOwner(layer->GetInstanceID(), *layer, visit);
  for (int i = 0; i < mixer.GetChildMixerNum(); ++i)
    if (CQelMixerBase* child = mixer.GetChildMixer(i)) VisitMixer(*child, visit);
}

}  // namespace

// Returns the table itself by reference; it lives for the whole program, so callers may keep
// references to its scenes.
const std::vector<Scene>& Scenes() { return kScenes; }

// Only shows, never hides: layers the scene does not name keep whatever visibility they had on
// pos, so the caller resets the tree first. A missing mixer or layer does not stop the run; every
// problem is reported, and the result is false if any step failed.
bool Apply(CQelRenderEngine* engine, int pos, const Scene& scene) {
  bool whole = true;
  if (CQelMixerBase* mixer = engine->QueryMixer(kMixer)) {
    mixer->Show(pos, true);
  } else {
    std::fprintf(stderr, "%s: no mixer %s\n", scene.title, kMixer);
    whole = false;
  }
  for (const char* name : scene.layers) {
    if (CQelRenderBase* layer = engine->QueryRender(name)) {
      layer->Show(pos, true);
    } else {
      std::fprintf(stderr, "%s: no layer %s\n", scene.title, name);
      whole = false;
    }
  }
  // Settings are applied after the layers are shown and in table order, mixer values first as With
  // arranges them.
  for (const Setting& setting : scene.settings)
    if (!ApplySetting(engine, pos, setting)) whole = false;
  return whole;
}

// Path order mirrors Apply: the mixer's SHOW value, each layer's SHOW value, then the settings,
// with duplicates kept. For "movie tiles" this gives 13 paths: SoftBlur and Movie SHOW, eight
// mixer settings and three Movie settings.
std::vector<std::string> SetPaths(const Scene& scene) {
  std::vector<std::string> paths{std::string(kMixer) + "/Common/SHOW"};
  for (const char* name : scene.layers) paths.push_back(std::string(name) + "/Common/SHOW");
  for (const Setting& setting : scene.settings) paths.emplace_back(setting.path);
  return paths;
}

// The engine's own values are reported under the owner name "engine", which FindOwner maps back to
// the engine. Layers attached directly to the engine come next, then every mixer tree under the
// root work flow; without a root work flow, no mixer is visited.
void ForEachValue(CQelRenderEngine* engine, const Visit& visit) {
  VisitOwner("engine", *engine, visit);
  for (int i = 0; i < engine->GetRenderBaseNum(); ++i)
    if (CQelRenderBase* layer = engine->GetRenderBase(i)) VisitOwner(layer->GetInstanceID(), *layer, visit);
  if (CQelWorkFlow* flow = engine->GetRootWorkFlow())
    for (int i = 0; i < flow->GetMixerNum(); ++i)
      if (CQelMixerBase* mixer = flow->GetMixer(i)) VisitMixer(*mixer, visit);
}

// The buffer starts zeroed, so an unknown kind returns an empty string; snprintf truncates longer
// text at 159 characters.
std::string ValueText(CQelValueBase& value, int pos) {
  char text[160] = {};
  switch (value.GetVariableType()) {
    case 0: std::snprintf(text, sizeof text, "%d", static_cast<CQel_PlugInCommValue&>(value).GetData(pos)); break;
    case 1: std::snprintf(text, sizeof text, "%g", static_cast<CQel_FloatValue&>(value).GetValue(pos)); break;
    case 2: {
      auto& e = static_cast<CQel_EnumValue&>(value);
      // An enum is shown as its selected index followed by every candidate, such as "2 of [a] [b]
      // [c]"; two values with equal indices but different candidate lists therefore give different
      // texts.
      std::string choice = std::to_string(e.GetSelectedIndex(pos)) + " of";
      for (int c = 0; c < e.GetCandidacyCount(); ++c) choice += std::string(" [") + e.GetCandidacy(c) + "]";
      return choice;
    }
    case 3: {
      // Only red, green and blue are printed; alpha is left out of the text.
      const D3DXCOLOR c = static_cast<CQel_ColorValue&>(value).GetColor(pos);
      std::snprintf(text, sizeof text, "%g %g %g", c.r, c.g, c.b);
      break;
    }
    case 4: return std::string("\"") + static_cast<CQel_StringValue&>(value).GetCaption(pos) + "\"";
    case 5: {
      const D3DXVECTOR3 v = static_cast<CQel_VectorValue&>(value).GetValue(pos);
      std::snprintf(text, sizeof text, "%g %g %g", v.x, v.y, v.z);
      break;
    }
    default: break;
  }
  return text;
}

}  // namespace sample_scenes
