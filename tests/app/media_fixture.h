// A program folder with the built flow file of every layer and the built sample media, and the
// helpers the media and export tests share.
#pragma once

#include <QColor>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DShowMakeMovieByVFW32.h"
#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "Qel_PlugInCommValue.h"
#include "mfc/carchive.h"
#include "MainFrame.h"
#include "TakeData.h"
#include "app_fixture.h"
#include "velmPictureWidget.h"
#include "velmEngineDoor.h"
#include "velmScreenView.h"
#include "program_windows.h"

namespace apptest {

inline void CopyBuiltMedia(ProgramFolder& folder) {
  namespace fs = std::filesystem;
  const fs::path built = VELMORA_PROGRAM_DIR;
  fs::copy_file(built / "System" / "flow.dll", folder.Root() / "System" / "flow.dll",
                fs::copy_options::overwrite_existing);
  for (const char* media : {"Movie", "SWF", "TEXT", "Picture", "Texture", "3DModel"})
    fs::copy(built / media, folder.Root() / media, fs::copy_options::recursive);
}

// The program folder's first settings file, written as the build writes it: it opens the sample
// scene bank.
inline bool SeedSettings(const std::filesystem::path& folder) {
  const std::string command = std::string("'") + VELMORA_CMAKE_COMMAND + "' -DPROGRAM_DIR='" + folder.string() +
                              "' -P '" + VELMORA_SEED_SETTINGS + "'";
  return std::system(command.c_str()) == 0;
}

// A program folder as the build leaves it: the built media, the sample scene bank and the first
// settings file, which opens it.
class SampleBankTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    CopyBuiltMedia(folder);
    std::filesystem::copy_file(std::filesystem::path(VELMORA_PROGRAM_DIR) / "Sample.snf", folder.Root() / "Sample.snf");
    ASSERT_TRUE(SeedSettings(folder.Root()));
    ui.messageAnswer = IDNO;  // the default media list is not saved at close
  }
};

// Only the layer shown at the output, under the blur mixer.
inline void ShowOnly(CQelRenderEngine* engine, const char* layer) {
  velmEngineDoor::Hold hold(TheDoor(), "show only one layer");
  engine->AllHide(0);
  engine->QueryMixer("SoftBlur")->Show(0, true);
  engine->QueryRender(layer)->Show(0, true);
}

// The program's take made anew: an engine event at 0 that shows only the texture layer (the
// plasma, a picture that holds still) and the end marker at seconds, nothing to save.
inline TakeData* MakeTextureTake(double seconds) {
  CQelRenderEngine* engine = TheScreenView()->GetEngine();
  ShowOnly(engine, "Texture");
  TakeData* take = TheMainFrame()->GetTakeData();
  take->Reset();
  take->BeginRecording(0.0);
  CArchive ar(take->AddEngineEvent(0.0), CArchive::store);
  UnderDoor([&] { engine->Serialize(0, ar); });
  ar.Close();
  take->AddEndMarker(seconds);
  take->SetChanged(false);
  return take;
}

// Share of sampled pixels of the output window's latest picture that pass the test.
template <typename Test>
double OutputShare(Test test) {
  const QImage& picture = TheScreenView()->GetOutputWindow()->GetPicture();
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

// A 64 x 64 BMP of one colour.
inline void WriteSolidBmp(const std::filesystem::path& path, BYTE r, BYTE g, BYTE b) {
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("BM", 2);
  u32(54 + 64 * 64 * 3); u32(0); u32(54);
  u32(40); u32(64); u32(64); u16(1); u16(24); u32(0); u32(64 * 64 * 3); u32(0); u32(0); u32(0); u32(0);
  for (int i = 0; i < 64 * 64; ++i) {
    const char px[3] = {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
    out.write(px, 3);
  }
}

// A short movie of frames of one colour.
inline void WriteSolidMovie(const std::filesystem::path& path, BYTE r, BYTE g, BYTE b) {
  CDShowMakeMovieByVFW32 writer;
  writer.SetFramePerSec(24);
  ASSERT_TRUE(writer.CreateFileA(path.c_str(), 64, 48, nullptr));
  std::vector<BYTE> frame(64 * 3 * 48);
  for (std::size_t i = 0; i < frame.size(); i += 3) {
    frame[i] = b;
    frame[i + 1] = g;
    frame[i + 2] = r;
  }
  for (int n = 0; n < 12; ++n) ASSERT_EQ(0, writer.WriteStream(reinterpret_cast<DWORD*>(frame.data())));
  writer.Close();
}

// The colours of those media as the output shows them.
inline bool Magenta(const QColor& c) { return c.red() > 120 && c.blue() > 120 && c.green() < 90; }
inline bool Green(const QColor& c) { return c.green() > 80 && c.red() < 60 && c.blue() < 60; }
inline bool Blue(const QColor& c) { return c.blue() > 120 && c.red() < 60 && c.green() < 60; }

// The media the slot tests swap, made in folder: Magenta.bmp and Green.bmp, Magenta.avi and
// Green.avi, each of one colour.
inline void WriteColourMedia(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  WriteSolidBmp(folder / "Magenta.bmp", 255, 0, 255);
  WriteSolidBmp(folder / "Green.bmp", 0, 230, 0);
  WriteSolidMovie(folder / "Magenta.avi", 255, 0, 255);
  WriteSolidMovie(folder / "Green.avi", 0, 230, 0);
}

// The slot of the layer's first media value of the group, on pos 0.
inline void SetSlot(CQelRenderEngine* engine, const char* layer, const char* group, int slot) {
  CQelParameter* parameter = engine->QueryRender(layer)->QueryParameter(group);
  ASSERT_NE(nullptr, parameter) << layer << " " << group;
  velmEngineDoor::Hold hold(TheDoor(), "set a media slot");
  static_cast<CQel_PlugInCommValue*>(parameter->GetVariable(0))->SetData(0, slot);
}

// A program folder with the built media and the colour media in its "mine" folder; the media
// set is not saved at close.
class ColourMediaTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    CopyBuiltMedia(folder);
    ui.messageAnswer = IDNO;
    media = folder.Root() / "mine";
    WriteColourMedia(media);
  }
  std::filesystem::path media;
};

}  // namespace apptest
