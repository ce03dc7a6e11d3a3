// What the program's tests share: the Qt application (offscreen), a scripted stand-in for the
// UI services that records every message, a scratch program folder made from the built one,
// and a capture device that needs no sound card.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MediaSet.h"
#include "door_watch.h"
#include "test_time.h"
#include "dsound/capture_backend.h"
#include "mfc/cfile.h"
#include "velmApp.h"
#include "velmStringTable.h"
#include "velmUIServices.h"
#include "win/profile.h"

// the layer tree every program test starts with
#define VELMORA_APP_FLOW_DESCRIPTION VELMORA_SUPPORT_DATA_DIR "/program_flow.txt"

namespace apptest {

inline void EnsureQtApplication() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
  static int argc = 1;
  static char name[] = "test_app";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

struct ShownMessage {
  std::string text;
  std::string caption;
  UINT style;
  bool splashUp;  // was the splash window still there when it was shown
};

class ScriptedUIServices : public IvelmUIServices {
 public:
  int MessageBox(const std::string& text, const std::string& caption, UINT style) override {
    const CvelmApp* app = velmGetApp();
    messages.push_back({text, caption, style, app && app->GetSplash() != nullptr});
    return messageAnswer;
  }
  bool Confirm(const std::string& text, bool notice, bool& dontShowAgain) override {
    confirmations.push_back(text);
    dontShowAgain = tickDontShowAgain;
    return notice || confirmAnswer;
  }
  std::string ChooseFile(const UIFileRequest& request) override {
    if (request.save) return savePath;
    fileRequests.push_back({request.initial, request.filter});
    return fileAnswer;
  }
  std::string BrowseFolder(const std::string& title, const std::string& initial) override {
    folderRequests.push_back({title, initial});
    return folderAnswer;
  }
  bool OpenURL(const std::string& url) override {
    urls.push_back(url);
    return true;
  }

  std::vector<ShownMessage> messages;
  std::vector<std::string> confirmations;
  std::vector<std::string> urls;
  // What the file and folder choosers were started with (initial path and filter or title).
  std::vector<std::pair<std::string, std::string>> fileRequests;
  std::vector<std::pair<std::string, std::string>> folderRequests;
  std::string fileAnswer;    // empty: cancelled
  std::string folderAnswer;  // empty: cancelled
  std::string savePath;  // what the save dialog answers (empty: cancelled)
  int messageAnswer = IDOK;
  bool confirmAnswer = true;
  bool tickDontShowAgain = false;
};

// A capture device without a sound card whose start can be made to fail.
class TestCaptureBackend : public CDSoundCaptureBackend {
 public:
  HRESULT GetDeviceNames(std::vector<std::string>& names) override {
    names = {"Test Capture"};
    return S_OK;
  }
  HRESULT OpenStream(const char*, const WAVEFORMATEX& format, DSoundCaptureSink sink,
                     std::unique_ptr<CDSoundCaptureStream>& stream) override {
    stream = std::make_unique<Stream>(*this, format, std::move(sink));
    return S_OK;
  }
  std::atomic<bool> failStart{false};
  // A loud square wave beating twice a second instead of silence, for layers that follow sound.
  std::atomic<bool> playTone{false};

 private:
  struct Stream : CDSoundCaptureStream {
    Stream(TestCaptureBackend& owner, const WAVEFORMATEX& format, DSoundCaptureSink sink)
        : owner(owner), format(format), sink(std::move(sink)) {}
    ~Stream() override { Stop(); }
    HRESULT Start() override {
      if (owner.failStart) return E_FAIL;
      if (owner.playTone && !feeder.joinable()) {
        running = true;
        feeder = std::thread([this] { Feed(); });
      }
      return S_OK;
    }
    void Stop() override {
      running = false;
      if (feeder.joinable()) feeder.join();
    }
    void Feed() {
      const std::size_t frameBytes = format.nBlockAlign ? format.nBlockAlign : 2;
      const std::size_t frames = format.nSamplesPerSec / 100;
      std::vector<BYTE> block(frames * frameBytes);
      std::size_t clock = 0;
      while (running) {
        for (std::size_t i = 0; i < frames; ++i, ++clock) {
          const bool loud = (clock / (format.nSamplesPerSec / 4)) % 2 == 0;
          const short v = static_cast<short>(((clock / 50) % 2 ? 1 : -1) * (loud ? 30000 : 20000));
          for (std::size_t b = 0; b + 1 < frameBytes; b += 2) std::memcpy(&block[i * frameBytes + b], &v, 2);
        }
        if (sink) sink(block.data(), block.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    TestCaptureBackend& owner;
    WAVEFORMATEX format;
    DSoundCaptureSink sink;
    std::atomic<bool> running{false};
    std::thread feeder;
  };
};

// A file's bytes (empty when it cannot be read).
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The media set written to a file as the program writes it (false when it cannot be).
inline bool StoreMediaSet(MediaSet& set, const std::string& path) {
  CFile file;
  if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite)) return false;
  CArchive ar(&file, CArchive::store);
  const bool ok = set.Serialize(ar);
  ar.Close();
  return ok;
}

// A program folder of its own for each test: the built skin copied, the built plug-ins linked,
// a flow file of the mixer and layer in data/program_flow.txt, and no velmora.ini.
class ProgramFolder {
 public:
  ProgramFolder() {
    namespace fs = std::filesystem;
    const fs::path built = VELMORA_PROGRAM_DIR;
    char pattern[] = "/tmp/velmora_app_XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "Skin");
    fs::create_directories(root_ / "System");
    fs::copy_file(built / "Skin" / "Skin.bmp", root_ / "Skin" / "Skin.bmp");
    const std::string command = std::string("'") + VELMORA_FLOWTOOL + "' '" + VELMORA_APP_FLOW_DESCRIPTION +
                                "' '" + (root_ / "System" / "flow.dll").string() + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot write the flow file: " << command;
    fs::create_directory_symlink(built / "DLLs", root_ / "DLLs");
  }
  ~ProgramFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  std::string Path() const { return root_.string(); }
  std::string Ini() const { return (root_ / "velmora.ini").string(); }
  std::filesystem::path Root() const { return root_; }
  // The value as the file holds it, whole.
  std::string ReadIni(const char* section, const char* key) const {
    return win::ReadProfileString(section, key, "<missing>", Ini(), std::string::npos);
  }

 private:
  std::filesystem::path root_;
};

// Qt, the scripted UI and a capture device that needs no sound card, for every program test.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApplication();
    velmSetUIServices(&ui);
    sound = std::make_shared<TestCaptureBackend>();
    DSoundSetCaptureBackend(sound);
  }
  void TearDown() override {
    velmSetUIServices(nullptr);
    DSoundSetCaptureBackend(nullptr);
  }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const ShownMessage& m : ui.messages) texts.push_back(m.text);
    return texts;
  }

  ScriptedUIServices ui;
  ProgramFolder folder;
  std::shared_ptr<TestCaptureBackend> sound;
};

// The application object over the test's program folder, without its windows.
class AppObjectTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app = std::make_unique<CvelmApp>(folder.Path().c_str());
  }
  void TearDown() override {
    app.reset();
    AppTest::TearDown();
  }
  std::unique_ptr<CvelmApp> app;
};

}  // namespace apptest
