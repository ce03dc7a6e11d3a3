// The program started in a benchmark's own process: offscreen Qt, every question answered at
// once, and a scratch program folder made from the built one.
#pragma once

#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <string>

#include "velmUIServices.h"

namespace benchprogram {

// The Qt application, offscreen, made once for the process.
inline void EnsureOffscreenApplication(const char* name) {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
  qputenv("SDL_AUDIODRIVER", "dummy");
  static int argc = 1;
  static std::string program = name;
  static char* argv[] = {program.data(), nullptr};
  new QApplication(argc, argv);
}

// Every question answered at once, so no dialog waits for a user.
class QuietUIServices : public IvelmUIServices {
 public:
  int MessageBox(const std::string&, const std::string&, UINT) override { return IDOK; }
  bool Confirm(const std::string&, bool, bool& dontShowAgain) override {
    dontShowAgain = false;
    return true;
  }
  std::string ChooseFile(const UIFileRequest&) override { return {}; }
  std::string BrowseFolder(const std::string&, const std::string&) override { return {}; }
  bool OpenURL(const std::string&) override { return true; }
};

// The built program folder in a scratch folder the program may write to: folders linked, files
// copied, so what the program stores goes to the scratch folder.
class ScratchProgramFolder {
 public:
  ScratchProgramFolder() {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/velmora_bench_XXXXXX";
    root_ = mkdtemp(pattern);
    for (const fs::directory_entry& entry : fs::directory_iterator(VELMORA_PROGRAM_DIR)) {
      const fs::path name = entry.path().filename();
      if (name == "velmora.ini") continue;
      if (entry.is_directory())
        fs::create_directory_symlink(entry.path(), root_ / name);
      else
        fs::copy_file(entry.path(), root_ / name);
    }
  }
  ~ScratchProgramFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ScratchProgramFolder(const ScratchProgramFolder&) = delete;
  ScratchProgramFolder& operator=(const ScratchProgramFolder&) = delete;
  std::string Path() const { return root_.string(); }

 private:
  std::filesystem::path root_;
};

}  // namespace benchprogram
