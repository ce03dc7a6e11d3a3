// The scenes of the program folder's sample scene bank: which layers each shows and the values it
// sets. Every other value of a scene is the layer's default: the maker puts the whole layer tree
// back to its start-up state before it sets up each scene, and the tests hold the bank to this
// table.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CQelRenderEngine;
class CQelValueBase;

namespace sample_scenes {

// One value of a scene: "layer/group/value" and what it becomes. Floats, enum indices and
// media slots take x; colours take x, y, z (red, green, blue); vectors take x, y, z. The owner
// "engine" is the render engine, any other the mixer or layer of that name.
struct Setting {
  const char* path;
  float x, y = 0.0f, z = 0.0f;
};

struct Scene {
  const char* title;
  std::vector<const char*> layers;  // shown on the output, in the mixer kMixer
  std::vector<Setting> settings;
  int transition;  // the scene-control pane's list: 0 none, 1 blend, 2 fade out-in, ...
  float transitionTime;
};

// The mixer every sample scene shows its layers in.
inline constexpr const char* kMixer = "SoftBlur";

// In slot order: F1 to F12, then Shift+F1 to Shift+F12.
const std::vector<Scene>& Scenes();

// Shows the scene's mixer and layers and sets its values on pos; false (with the reason on
// stderr) when a layer or a value is not in the layer tree.
bool Apply(CQelRenderEngine* engine, int pos, const Scene& scene);

// The paths of the values the scene sets, its layers' and its mixer's visibility included.
std::vector<std::string> SetPaths(const Scene& scene);

// Every value of the layer tree (the engine's, each mixer's and each layer's) with its path.
void ForEachValue(CQelRenderEngine* engine, const std::function<void(const std::string& path, CQelValueBase&)>& visit);

// The value on pos as text: equal values give equal texts.
std::string ValueText(CQelValueBase& value, int pos);

}  // namespace sample_scenes
