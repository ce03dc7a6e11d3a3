// A program folder with the built flow file of every layer and the built sample media, and the
// helpers the media and export tests share.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "app_fixture.h"
#include "velmPictureWidget.h"
#include "velmScreenView.h"

namespace apptest {

inline void CopyBuiltMedia(ProgramFolder& folder) {
  namespace fs = std::filesystem;
  const fs::path built = VELMORA_PROGRAM_DIR;
  fs::copy_file(built / "System" / "flow.dll", folder.Root() / "System" / "flow.dll",
                fs::copy_options::overwrite_existing);
  for (const char* media : {"Movie", "SWF", "TEXT", "Picture", "Texture", "3DModel"})
    fs::copy(built / media, folder.Root() / media, fs::copy_options::recursive);
}

// Only the layer shown at the output, under the blur mixer.
inline void ShowOnly(CQelRenderEngine* engine, const char* layer) {
  engine->AllHide(0);
  engine->QueryMixer("SoftBlur")->Show(0, true);
  engine->QueryRender(layer)->Show(0, true);
}

// Share of sampled pixels of the output window's latest picture that pass the test.
template <typename Test>
double OutputShare(Test test) {
  const QImage& picture = g_pScreenView->GetOutputWindow()->GetPicture();
  if (picture.isNull()) return 0.0;
  int hits = 0, total = 0;
  for (int y = 0; y < picture.height(); y += 4)
    for (int x = 0; x < picture.width(); x += 4, ++total)
      if (test(QColor(picture.pixel(x, y)))) ++hits;
  return total ? static_cast<double>(hits) / total : 0.0;
}

// The messages shown, but for the prompt to save the media set at close (the default scan and a
// converted model change it).
inline std::vector<std::string> OtherMessages(const ScriptedUIServices& ui) {
  const std::string prompt = velmLoadString(IDS_MEDIA_CHANGED).str();
  std::vector<std::string> texts;
  for (const ShownMessage& m : ui.messages)
    if (m.text != prompt) texts.push_back(m.text);
  return texts;
}

inline double NonBlackShare() {
  return OutputShare([](const QColor& c) { return (c.rgb() & 0xFFFFFF) != 0; });
}

}  // namespace apptest
