// The whole program in this process: start-up against a program folder, frames of the flow
// file's layers in the output window, a device loss and its recovery, a clean close; and the
// start-up failures that end the program with a message.
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "MainFrame.h"
#include "MediaManager.h"
#include "MediaSet.h"
#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "QelCaptureMovieManager.h"
#include "QelFlashManager.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "app_fixture.h"
#include "loop_script.h"
#include "velmD3DFrame.h"
#include "velmFileReport.h"
#include "velmPictureWidget.h"
#include "velmScreenView.h"
#include "win/profile.h"
#include "program_windows.h"

namespace apptest {
namespace {

using Clock = std::chrono::steady_clock;

// Share of pixels that are not black in the output window's latest picture.
double LitShare() {
  // A null picture, which the window holds before any frame has arrived, counts as wholly dark, so
  // the share is 0.0 rather than a division over an empty grid.
  const QImage& picture = TheScreenView()->GetOutputWindow()->GetPicture();
  if (picture.isNull()) return 0.0;
  int lit = 0;
  // Only every fourth row and column is read. Masking with 0xFFFFFF drops the alpha byte, so an
  // opaque black pixel counts as unlit and only colour makes it lit.
  for (int y = 0; y < picture.height(); y += 4)
    for (int x = 0; x < picture.width(); x += 4)
      if ((picture.pixel(x, y) & 0xFFFFFF) != 0) ++lit;
  // The divisor counts the same sampled grid. For the 640 x 480 output this is 160 * 120 = 19200
  // samples, so 192 lit samples give the 0.01 share the first test needs to exceed.
  return static_cast<double>(lit) / ((picture.width() / 4) * (picture.height() / 4));
}

using StartupTest = AppTest;

// Each step is asked again while it returns false and the script moves on when it returns true.
// The steps write into these locals because the checks can only run once InitInstance has
// returned.
TEST_F(StartupTest, RendersTheLayersRecoversFromDeviceLossAndClosesCleanly) {
  int before = 0;
  double lit = 0.0;
  bool blackAtStart = false;
  int previewPictures = 0;
  QSize previewSize;
  bool previewBlack = false;
  QSize outputSize;
  Clock::time_point lostAt;
  bool framesStoppedWhileLost = false;
  IDirect3DDevice8* device = nullptr;
  LoopScript script(
      {
          [&] {  // the output window shows frames; the layers start hidden, so they are black
            // Three pictures mean frames are flowing before the first one is judged black.
            if (OutputPictures() < 3) return false;
            blackAtStart = LitShare() == 0.0;
            // shown as the layer selector shows them
            CQelRenderEngine* engine = TheScreenView()->GetEngine();
            // Counting again from here makes the next step wait for pictures drawn after both
            // layers were shown.
            UnderDoor([&] {
              engine->QueryMixer("SoftBlur")->Show(0, true);
              engine->QueryRender("GWheel")->Show(0, true);
            });
            before = OutputPictures();
            return true;
          },
          [&] {  // frames of the layers reach the output window
            // Five pictures past the count taken at the show leave room for frames already under
            // way that still lack the layers.
            if (OutputPictures() < before + 5) return false;
            lit = LitShare();
            // play mode is on: the preview gets its 64 x 64 picture cleared to black
            const velmPictureWidget* preview = TheMainFrame()->GetPreviewWindow();
            previewPictures = preview->GetPictureCount();
            previewSize = preview->GetPicture().size();
            // The preview counts as black only if it has a picture and every pixel below, with
            // alpha masked, is black. A null picture leaves it false.
            previewBlack = !preview->GetPicture().isNull();
            for (int y = 0; y < previewSize.height(); ++y)
              for (int x = 0; x < previewSize.width(); ++x)
                previewBlack = previewBlack && (preview->GetPicture().pixel(x, y) & 0xFFFFFF) == 0;
            outputSize = TheScreenView()->GetOutputWindow()->GetPicture().size();
            return true;
          },
          [&] {  // the device is lost
            // The device is kept so that the focus regained later goes to the same device that was
            // lost.
            device = TheScreenView()->GetDevice();
            D3D8SimulateDeviceLost(device);
            lostAt = Clock::now();
            return true;
          },
          [&] {  // while lost, nothing new is shown
            // The count starts 200 ms after the loss, so a frame that was being drawn when the
            // device was lost lands before counting.
            if (Clock::now() - lostAt < std::chrono::milliseconds(200)) return false;
            before = OutputPictures();
            return true;
          },
          [&] {
            if (Clock::now() - lostAt < std::chrono::milliseconds(500)) return false;
            // Over the next 300 ms (200 to 500 ms after the loss), at most one new picture still
            // counts as stopped.
            framesStoppedWhileLost = OutputPictures() - before <= 1;
            // The count is taken again after focus returns, so the last step needs five pictures
            // drawn after the reset.
            D3D8SimulateFocusRegained(device);
            before = OutputPictures();
            return true;
          },
          [&] { return OutputPictures() >= before + 5; },  // rendering resumed after the reset
      });

  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(app.HasStarted());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_TRUE(blackAtStart);
  EXPECT_GT(lit, 0.01) << "the layers drew nothing";
  EXPECT_EQ(QSize(640, 480), outputSize);
  EXPECT_GT(previewPictures, 0);
  EXPECT_EQ(QSize(64, 64), previewSize);
  EXPECT_TRUE(previewBlack);
  EXPECT_TRUE(framesStoppedWhileLost);
  // The streamed text is built only when the check fails, so front() is read only when a message
  // exists.
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
  // the first run writes these, and only these
  EXPECT_EQ("0", folder.ReadIni("DirectX", "OffscreenSize"));
  // "<missing>" is what ReadIni gives for a key that is absent. The adapter key must therefore be
  // written and must also not be empty.
  EXPECT_NE("<missing>", folder.ReadIni("DirectX", "Adapter"));
  EXPECT_FALSE(folder.ReadIni("DirectX", "Adapter").empty());
  EXPECT_EQ("<missing>", folder.ReadIni("MEDIA", "MCF_PATH")) << "Sample.mcf was never written";
  for (const char* key : {"Mipmap", "Multisample"}) EXPECT_EQ("<missing>", folder.ReadIni("DirectX", key));
  EXPECT_EQ("<missing>", folder.ReadIni("SYSTEM", "LOG"));
  EXPECT_EQ("<missing>", folder.ReadIni("Device", "VideoCapture"));
  ASSERT_NE(nullptr, TheScreenView());
  EXPECT_FALSE(TheScreenView()->IsRunning());
  // These are checked before ExitInstance because InitInstance has already run the close.
  // ExitInstance then removes the screen view itself.
  EXPECT_EQ(nullptr, TheScreenView()->GetDevice()) << "closing releases Direct3D";
  EXPECT_EQ(0, app.ExitInstance());
  EXPECT_EQ(nullptr, TheScreenView());
}

TEST_F(StartupTest, StoredSettingsReachTheEngine) {
  // The settings are written before the program starts so that start-up reads them. One step then
  // reads their effect off the engine at the first picture.
  win::WriteProfileString("DirectX", "Mipmap", "1", folder.Ini());
  win::WriteProfileString("FLASH", "DoRenderThreadPost", "1", folder.Ini());
  win::WriteProfileString("Device", "VideoCapture", "final", folder.Ini());
  bool mipmaps = false, renderThreadPaints = false, liveInput = false;
  LoopScript script(
      {
          [&] {
            if (OutputPictures() < 1) return false;
            CQelRenderEngine* engine = TheScreenView()->GetEngine();
            mipmaps = CQelTextureManager::m_fMakeMipmap;
            renderThreadPaints = engine->GetFlashManager()->IsDoRenderThreadSendMessage();
            liveInput = engine->GetCaptureMovieManager()->IsAvailable();
            return true;
          },
      });
  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(mipmaps);
  EXPECT_TRUE(renderThreadPaints);
  EXPECT_TRUE(liveInput) << "\"final\" takes the final output as live input";
  EXPECT_EQ(0, app.ExitInstance());
  // The mipmap flag is a static that outlives the program. It is put back even when a check above
  // failed, since EXPECT does not stop the test.
  CQelTextureManager::m_fMakeMipmap = false;
}

// breakIt damages the folder or swaps the Direct3D factory before the start. message is the string
// resource the single box must show.
struct StartupFailure {
  const char* name;
  std::function<void(ProgramFolder&)> breakIt;
  UINT message;
};

class StartupFailureTest : public AppTest, public ::testing::WithParamInterface<StartupFailure> {
 protected:
  // NoUsableDevice replaces this static factory. Restoring it in TearDown puts it back for later
  // tests however this one ended.
  void TearDown() override {
    velmD3DFrame::s_pfnDirect3DCreate8 = &Direct3DCreate8;
    AppTest::TearDown();
  }
};

TEST_P(StartupFailureTest, ShowsTheMessageWithoutTheSplashAndEnds) {
  // The damage is done before the program is built, so start-up meets it.
  GetParam().breakIt(folder);
  {
    CvelmApp app(folder.Path().c_str());
    EXPECT_EQ(0, app.InitInstance());  // returns instead of entering the message loop
    EXPECT_FALSE(app.HasStarted()) << "the program's status tells the start failed";
    EXPECT_EQ(nullptr, app.GetSplash());
    app.ExitInstance();
  }
  // Exactly one box: the failure shows its message once and nothing follows it.
  ASSERT_EQ(1u, ui.messages.size());
  EXPECT_EQ(velmLoadString(GetParam().message).str(), ui.messages[0].text);
  EXPECT_EQ("velmora", ui.messages[0].caption);
  EXPECT_EQ(static_cast<UINT>(MB_ICONHAND | MB_SYSTEMMODAL), ui.messages[0].style);
  EXPECT_FALSE(ui.messages[0].splashUp);
  EXPECT_EQ(nullptr, TheScreenView());
  EXPECT_EQ(nullptr, TheMainFrame());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, StartupFailureTest,
    ::testing::Values(
        StartupFailure{"MissingFlowFile",
                       [](ProgramFolder& f) { std::filesystem::remove(f.Root() / "System" / "flow.dll"); },
                       IDS_FLOW_LOAD_FAILED},
        StartupFailure{"MissingPlugIn",
                       [](ProgramFolder& f) {
                         // The plug-in folder exists but is empty. Losing the plug-ins gives the
                         // same message as losing the flow file.
                         std::filesystem::remove(f.Root() / "DLLs");
                         std::filesystem::create_directory(f.Root() / "DLLs");
                       },
                       IDS_FLOW_LOAD_FAILED},
        StartupFailure{"NoUsableDevice",
                       [](ProgramFolder&) {
                         // A lambda with no capture converts to the function pointer. A null
                         // interface from it stands for a machine with no usable device.
                         velmD3DFrame::s_pfnDirect3DCreate8 = [](UINT) -> IDirect3D8* { return nullptr; };
                       },
                       IDS_DIRECTX_INIT_FAILED},
        StartupFailure{"MissingSkin",
                       [](ProgramFolder& f) { std::filesystem::remove(f.Root() / "Skin" / "Skin.bmp"); },
                       IDS_SKIN_MISSING},
        StartupFailure{"UnreadableSkin",
                       [](ProgramFolder& f) {
                         // A folder named like the skin leaves the path present but not readable
                         // as a file, and this gives the same message as a missing skin.
                         std::filesystem::remove(f.Root() / "Skin" / "Skin.bmp");
                         std::filesystem::create_directory(f.Root() / "Skin" / "Skin.bmp");
                       },
                       IDS_SKIN_MISSING}),
    [](const ::testing::TestParamInfo<StartupFailure>& info) { return std::string(info.param.name); });

TEST_F(StartupTest, MissingDirectXLibraryShowsItsMessageAndOpensTheDownloadPage) {
  {
    CvelmApp app(folder.Path().c_str());
    // The second name names no file, so the check for the DirectX libraries fails before anything
    // else starts.
    app.SetDirectXLibraries("libvelmora_d3d8.so", "no_such_directx_part.so");
    app.InitInstance();
    EXPECT_FALSE(app.HasStarted());
    app.ExitInstance();
  }
  ASSERT_EQ(1u, ui.messages.size());
  EXPECT_EQ(velmLoadString(IDS_DIRECTX_MISSING).str(), ui.messages[0].text);
  ASSERT_EQ(1u, ui.urls.size());
  EXPECT_EQ(velmLoadString(IDS_DIRECTX_DOWNLOAD_URL).str(), ui.urls[0]);
  // No settings file means the check ran before the program wrote anything.
  EXPECT_FALSE(std::filesystem::exists(folder.Ini())) << "nothing is written before the check";
}

TEST_F(StartupTest, RenderingThatCannotStartRetriesWithTheDefaultMediaThenEnds) {
  sound->failStart = true;  // the device objects cannot be restored
  {
    CvelmApp app(folder.Path().c_str());
    EXPECT_EQ(0, app.InitInstance());
    EXPECT_FALSE(app.HasStarted());
    // Either the frame is already gone or it exists but has gone through its close.
    EXPECT_TRUE(TheMainFrame() == nullptr || TheMainFrame()->IsClosed()) << "the closing sequence ran";
    app.ExitInstance();
  }
  // The order matters: first the warning that the default media will be tried, then the fatal
  // message when that also fails.
  ASSERT_EQ(2u, ui.messages.size());
  EXPECT_EQ(velmLoadString(IDS_MEDIA_RETRY_DEFAULT).str(), ui.messages[0].text);
  EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION | MB_SYSTEMMODAL), ui.messages[0].style);
  EXPECT_EQ(velmLoadString(IDS_MEDIA_FATAL).str(), ui.messages[1].text);
  EXPECT_EQ(static_cast<UINT>(MB_ICONHAND | MB_SYSTEMMODAL), ui.messages[1].style);
}

// A media set file that the settings name but that cannot be read at start: the show starts on
// the default media and says so; the log has the file and the reason.
struct UnreadableMediaSet {
  const char* name;
  std::function<void(const std::filesystem::path&)> make;
  // 0 is what velmFileReason gives for a file that was read but held no media set, as in the
  // random bytes case.
  int osError;  // the reason the log gives (0: read, but not a media set)
};

class UnreadableMediaSetTest : public AppTest, public ::testing::WithParamInterface<UnreadableMediaSet> {};

TEST_P(UnreadableMediaSetTest, SaysSoLogsWhyAndStartsOnTheDefaultMedia) {
  const std::filesystem::path media = folder.Root() / "show.mcf";
  GetParam().make(media);
  // The key is relative, and it resolves against the program folder where show.mcf was made.
  win::WriteProfileString("MEDIA", "MCF_PATH", "show.mcf", folder.Ini());
  ui.messageAnswer = IDNO;  // the default media list is not saved at close
  std::string mediaSetFile;
  LoopScript script({[&] {
                      if (OutputPictures() < 3) return false;
                      // The path is read once the show is running, so it is the media set actually
                      // in use, not the one the settings name.
                      mediaSetFile = TheScreenView()->GetMediaManager()->GetMediaSet()->GetPath().str();
                      return true;
                    }});
  {
    CvelmApp app(folder.Path().c_str());
    EXPECT_EQ(0, app.InitInstance());
    EXPECT_TRUE(script.Finished()) << "the show did not go on";
    app.ExitInstance();
  }
  ASSERT_EQ(1u, ui.messages.size());
  EXPECT_EQ(velmLoadString(IDS_MEDIA_RETRY_DEFAULT).str(), ui.messages[0].text);
  EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION | MB_SYSTEMMODAL), ui.messages[0].style);
  // The default media set is Sample.mcf in the program folder.
  EXPECT_EQ(folder.Path() + "/Sample.mcf", mediaSetFile) << "not the default media";
  EXPECT_EQ("show.mcf", folder.ReadIni("MEDIA", "MCF_PATH")) << "the key names the file until another is chosen";
  const std::string log = ReadFileBytes((folder.Root() / "velmora.log").string());
  // The log gives the reason on one line, then CRLF, then the dashes and the bracketed full path.
  // Matching the whole text checks both the reason and the file.
  const std::string line =
      "can not load mediafile: " + velmFileReason(GetParam().osError) + "\r\n-------[" + media.string() + "]";
  EXPECT_NE(std::string::npos, log.find(line)) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableMediaSetTest,
    ::testing::Values(UnreadableMediaSet{"AFolder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
                                         EISDIR},
                      UnreadableMediaSet{"RandomBytes",
                                         [](const std::filesystem::path& p) {
                                           std::ofstream out(p, std::ios::binary);
                                           // A fixed seed makes every run write the same 4096
                                           // bytes, so a failure can be replayed.
                                           unsigned seed = 12345;
                                           for (int i = 0; i < 4096; ++i) {
                                             // Unsigned arithmetic wraps modulo 2^32. Each byte
                                             // written is bits 16 to 23 of the new state.
                                             seed = seed * 1103515245u + 12345u;
                                             out.put(static_cast<char>(seed >> 16));
                                           }
                                         },
                                         0}),
    [](const ::testing::TestParamInfo<UnreadableMediaSet>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace apptest
