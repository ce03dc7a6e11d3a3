// Paths that name no regular file (a fifo without a writer, a device, a folder, a link to a fifo)
// given to every reader of files from outside the program: each refuses at once and hands back
// the reason its caller logs, and the running program logs it beside the file's path. An open that
// waited for the fifo's writer would hang, so every case runs in a child process under an alarm.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "DIBImage.h"
#include "DShowMovieReader.h"
#include "DShowRenderSound.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_Mesh.h"
#include "DXFReader.h"
#include "MainFrame.h"
#include "MediaManager.h"
#include "QelFlashManager.h"
#include "QelSWFHeaderReader.h"
#include "QelSoundCaptureManager.h"
#include "QelTextureManager.h"
#include "d3dx/d3dx8.h"
#include "hang_guard.h"
#include "loop_script.h"
#include "media_fixture.h"
#include "mfc/cfile.h"
#include "program_windows.h"
#include "recording_device.h"
#include "swf/ShockwaveFlash.h"
#include "velmScreenView.h"
#include "win/inputfile.h"
#include "win/profile.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// One reader of outside files: true when it loaded the file.
struct Reader {
  const char* name;
  std::function<bool(const std::string&)> load;
};

std::vector<Reader> Readers() {
  static testsupport::RecordingDevice device;
  return {
      {"movie", [](const std::string& p) { return CDShowMovieReader().Init(p.c_str()) != FALSE; }},
      {"sound track", [](const std::string& p) { return SUCCEEDED(CDShowRenderSound().LoadFromFile(p.c_str())); }},
      {"picture", [](const std::string& p) { return CDIBImage().LoadFromFile(p.c_str()); }},
      {"picture information",
       [](const std::string& p) {
         D3DXIMAGE_INFO info{};
         return SUCCEEDED(D3DXGetImageInfoFromFileA(p.c_str(), &info));
       }},
      {"texture",
       [](const std::string& p) {
         IDirect3DTexture8* texture = nullptr;
         return SUCCEEDED(CQelTextureManager::LoadFromFile(&device, p.c_str(), texture, D3DPOOL_MANAGED));
       }},
      {"cube map",
       [](const std::string& p) {
         IDirect3DCubeTexture8* cube = nullptr;
         return SUCCEEDED(CQelTextureManager::CubeMapLoadFromFile(&device, p.c_str(), cube));
       }},
      {"Flash movie", [](const std::string& p) { return CQelFlashManager().RegisterMovie(0, p.c_str()) >= 0; }},
      {"Flash player",
       [](const std::string& p) {
         CShockwaveFlash player;
         player.SetMovie(p.c_str());
         return player.GetTotalFrames() >= 0;
       }},
      {"SWF header",
       [](const std::string& p) {
         float frameTime = 0;
         return CQelSWFHeaderReader().ReadFrameTime(p.c_str(), frameTime);
       }},
      {"WAVE sound", [](const std::string& p) { return SUCCEEDED(CQelSoundCaptureManager::IsWaveFile(p.c_str())); }},
      {"X model",
       [](const std::string& p) {
         ID3DXMesh* mesh = nullptr;
         return SUCCEEDED(D3DXLoadMeshFromX(p.c_str(), D3DXMESH_SYSTEMMEM, &device, nullptr, nullptr, nullptr, &mesh));
       }},
      {"Qmx model", [](const std::string& p) { return SUCCEEDED(CDX8w52PrimObj_Mesh().LoadfromFile(p.c_str())); }},
      {"mesh text", [](const std::string& p) { return SUCCEEDED(CDX8w52PrimObj_Mesh().LoadfromTxtFile(p.c_str())); }},
      {"DXF model", [](const std::string& p) { return CDXFReader().Open(p.c_str()); }},
      {"shader",
       [](const std::string& p) {
         DWORD handle = 0;
         return SUCCEEDED(CDX8Shader::LoadAndCreateShader(nullptr, p.c_str(), nullptr, 0, 0, &handle));
       }},
      // Scene, take and media set files are read through an archive over this open.
      {"scene, take or media set file",
       [](const std::string& p) {
         CFile file;
         CFileException failure;
         return file.Open(p.c_str(), CFile::modeRead | CFile::shareDenyNone, &failure) != FALSE;
       }},
      {"settings",
       [](const std::string& p) {
         char value[32] = {};
         GetPrivateProfileStringA("MEDIA", "MCF_PATH", "none", value, sizeof value, p.c_str());
         return std::string(value) != "none" || WritePrivateProfileStringA("MEDIA", "MCF_PATH", "x", p.c_str());
       }},
  };
}

class OutsideFilesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    root = folder.Path() + "/outside";
    fs::create_directories(root);
    fifo = root + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(root + "/folder");
    fs::create_symlink(fifo, root + "/link");
  }

  std::string root, fifo;
};

// In the child: the reader refuses the path, and the reason it hands back for the log names the
// path and why. What went wrong is written to stderr.
int RefusedWithReason(const Reader& reader, const std::string& path, int error) {
  win::TakeOpenFailure();
  if (reader.load(path)) {
    std::fprintf(stderr, "loaded\n");
    return 1;
  }
  const win::OpenFailure failure = win::TakeOpenFailure();
  if (failure.path == path && failure.error == error) return 0;
  std::fprintf(stderr, "reason handed back: \"%s\"\n", failure.Describe().c_str());
  return 2;
}

TEST_F(OutsideFilesTest, EveryReaderRefusesWhatIsNoRegularFileAtOnceWithTheReason) {
  struct Path {
    const char* what;
    std::string path;
    int error;
  };
  const std::vector<Path> paths = {
      {"a fifo", fifo, win::kNotRegularFile},
      {"a device", "/dev/zero", win::kNotRegularFile},
      {"a folder", root + "/folder", EISDIR},
      {"a link to a fifo", root + "/link", win::kNotRegularFile},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::unsetenv("W52SHADERLIB");  // the shader reader looks nowhere else
  for (const Reader& reader : Readers()) {
    for (const Path& p : paths) {
      SCOPED_TRACE(std::string(reader.name) + " given " + p.what);
      EXPECT_EXIT(testsupport::ExitWithin(kHangGuard, [&] { return RefusedWithReason(reader, p.path, p.error); }),
                  ::testing::ExitedWithCode(0), "");
    }
  }
}

// In the child: the program, given the fifo for each kind of media slot and as the scene, take
// and media set file to load, refuses each and logs it with the reason beside the fifo's path,
// and the show goes on.
int ProgramLogsTheFifo(const ProgramFolder& folder, const std::string& fifo) {
  int wrong = 0;
  const auto fault = [&](const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    ++wrong;
  };
  LoopScript script(
      {[&] { return OutputPictures() >= 3; },
       [&] {
         MediaManager* media = TheScreenView()->GetMediaManager();
         const int categories[] = {MediaManager::kMovie,   MediaManager::kModel,   MediaManager::kFlash,
                                   MediaManager::kText,    MediaManager::kTexture, MediaManager::kPicture};
         // each is tried on a loader worker and refused when its load ends
         for (int category : categories)
           if (media->SetMediaEntry(category, 0, fifo.c_str()) == MediaManager::EntryChange::kDone)
             fault("media category " + std::to_string(category) + " took the fifo at once");
         media->WaitForLoads();
         for (int category : categories)
           if (media->GetMediaSet()->GetEntry(category, 0).str() == fifo)
             fault("media category " + std::to_string(category) + " took the fifo");
         if (TheMainFrame()->LoadSceneFile(fifo.c_str())) fault("the scene file loaded");
         if (TheMainFrame()->LoadTakeFile(fifo.c_str())) fault("the take file loaded");
         if (TheMainFrame()->LoadMediaFile(fifo.c_str())) fault("the media set loaded");
         return true;
       },
       [&] { return OutputPictures() >= 6; }});
  CvelmApp app(folder.Path().c_str());
  if (app.InitInstance() != 0) fault("the program did not start");
  if (!script.Finished()) fault("steps done: " + std::to_string(script.StepsDone()));
  app.ExitInstance();

  std::ifstream in(folder.Path() + "/velmora.log", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* what : {"Can not regist movie.", "Can not regist 3DModel.", "Can not regist SWF.",
                           "Can not regist SWF-TEXT.", "Can not regist Texture.", "Can not regist Picture.",
                           "Can not load the scene file", "Can not open the take file", "Can not load the media set"}) {
    const std::string line = std::string(what) + ": not a regular file\r\n-------[" + fifo + "]";
    if (log.find(line) == std::string::npos) fault("not logged: " + line);
  }
  if (wrong) std::fprintf(stderr, "the log:\n%s\n", log.c_str());
  return wrong == 0 ? 0 : 1;
}

TEST_F(OutsideFilesTest, TheProgramLogsAFifoItWasGivenWithTheReason) {
  ui.messageAnswer = IDNO;  // nothing is saved at close
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(testsupport::ExitWithin(kLongHangGuard + kHangGuard, [&] { return ProgramLogsTheFifo(folder, fifo); }),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace apptest
