// A program folder of the run's own for the targets that drive the engine: its log goes there
// and is dropped after each input, and DLLs/ points at the build's plug-ins when they are built.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace fuzz {

class EngineFolder {
 public:
  EngineFolder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::exists("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    path_ = base / ("velmora-fuzz-engine-" + std::to_string(getpid()));
    std::filesystem::create_directories(path_ / "System", ec);
#ifdef VELMORA_PROGRAM_DIR
    const std::filesystem::path plugIns = std::filesystem::path(VELMORA_PROGRAM_DIR) / "DLLs";
    if (std::filesystem::is_directory(plugIns, ec)) std::filesystem::create_directory_symlink(plugIns, path_ / "DLLs", ec);
#endif
  }
  ~EngineFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  EngineFolder(const EngineFolder&) = delete;
  EngineFolder& operator=(const EngineFolder&) = delete;

  std::string Path() const { return path_.string(); }
  std::string File(const char* name) const { return (path_ / name).string(); }
  void DropLog() const {
    std::error_code ec;
    std::filesystem::remove(path_ / "velmora.log", ec);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace fuzz
