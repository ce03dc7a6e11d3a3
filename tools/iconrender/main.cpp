// iconrender: renders the layer selector's icons from the layers themselves. Each layer of the
// built program folder's flow file is shown alone under the blur mixer on a headless device
// (Mesa's software rasterizer), with the program folder's sample media and a made-up sound
// track of a steady beat, for a few seconds; the most readable frame is cut to the icon's size
// and written as the plug-in's 8-bit icon, which the build embeds as it stands.
//
// Run again whenever a layer's look changes, from the source tree, after a build:
//   LIBGL_ALWAYS_SOFTWARE=1 build/tools/iconrender/iconrender plugins [LIBRARY ...]
// It writes plugins/<LIBRARY>/icon.bmp for every library of the flow file (or only those named),
// at the size its CMakeLists.txt gives (ICON <w>x<h>, else 32x32). "--sheet FILE" also writes
// every icon enlarged four times side by side, and "--frames FOLDER" the whole frame each icon
// was cut from, for looking them over.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "IconImage.h"
#include "LayerStage.h"

namespace {

namespace fs = std::filesystem;

// The icon's sides from the plug-in's CMakeLists.txt.
void IconSize(const fs::path& pluginFolder, int& width, int& height) {
  width = height = 32;
  std::ifstream in(pluginFolder / "CMakeLists.txt");
  std::stringstream text;
  text << in.rdbuf();
  std::smatch match;
  const std::string s = text.str();
  if (std::regex_search(s, match, std::regex(R"(ICON\s+([0-9]+)x([0-9]+))"))) {
    width = std::stoi(match[1]);
    height = std::stoi(match[2]);
  }
}

// Through a temporary file, so that a failed write never leaves half an icon behind.
bool WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  const fs::path temp = path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      return false;
    }
  }
  std::error_code error;
  fs::rename(temp, path, error);
  return !error;
}

// The icons enlarged `zoom` times in one row with a gap between them, as a 24-bit .bmp.
std::vector<std::uint8_t> Sheet(const std::vector<IconPicture>& icons, int zoom) {
  const int cell = 32 * zoom + 8;
  const int width = cell * static_cast<int>(icons.size()), height = cell;
  RgbPicture sheet{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0x404040)};
  for (std::size_t i = 0; i < icons.size(); ++i)
    for (int y = 0; y < icons[i].height * zoom; ++y)
      for (int x = 0; x < icons[i].width * zoom; ++x)
        sheet.pixels[static_cast<std::size_t>(y + 4) * width + static_cast<int>(i) * cell + 4 + x] =
            icons[i].palette[icons[i].pixels[static_cast<std::size_t>(y / zoom) * icons[i].width + x / zoom]];
  return EncodeBmp24(sheet);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  fs::path sheetPath, framesFolder;
  for (std::size_t i = 0; i + 1 < args.size();)
    if (args[i] == "--sheet" || args[i] == "--frames") {
      (args[i] == "--sheet" ? sheetPath : framesFolder) = args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    } else {
      ++i;
    }
  if (args.empty()) {
    std::cerr << "usage: iconrender [--sheet FILE] [--frames FOLDER] PLUGINS_SOURCE_FOLDER [LIBRARY ...]\n";
    return 2;
  }
  const fs::path sources = args[0];
  const std::set<std::string> only(args.begin() + 1, args.end());

  LayerStage stage;
  if (const char* why = stage.Open(VELMORA_PROGRAM_DIR)) {
    std::cerr << "iconrender: " << why << "\n";
    return 1;
  }
  std::vector<IconPicture> made;
  int failed = 0;
  for (const std::string& library : stage.Libraries()) {
    if (!only.empty() && !only.count(library)) continue;
    const fs::path folder = sources / library;
    if (!fs::is_directory(folder)) {
      std::cerr << "iconrender: no source folder " << folder << "\n";
      ++failed;
      continue;
    }
    int width = 32, height = 32;
    IconSize(folder, width, height);
    const RgbPicture picture = stage.BestPicture(library, width, height);
    if (picture.pixels.empty()) {
      std::cerr << "iconrender: " << library << " drew nothing\n";
      ++failed;
      continue;
    }
    made.push_back(ToPalette(picture));
    if (!WriteFile(folder / "icon.bmp", EncodeBmp8(made.back()))) {
      std::cerr << "iconrender: cannot write " << (folder / "icon.bmp") << "\n";
      ++failed;
      continue;
    }
    if (!framesFolder.empty() && !stage.BestFrame().pixels.empty())
      WriteFile(framesFolder / (library + ".bmp"), EncodeBmp24(stage.BestFrame()));
    std::cout << library << "\n";
  }
  if (!sheetPath.empty() && !WriteFile(sheetPath, Sheet(made, 4))) {
    std::cerr << "iconrender: cannot write " << sheetPath << "\n";
    ++failed;
  }
  return failed ? 1 : 0;
}
