// Media refused for what they hold are logged with the real reason, not as damaged: a movie over
// the 720 x 480 a movie layer takes and a picture over 256 x 256 name their size and the limit,
// and so do a texture over the decoders' limit and a Flash movie over its own; a picture of too
// few bits, a flat picture as a cube map, a movie without video and a cut Flash movie say so. Clips are made with FFmpeg's own encoders.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MediaManager.h"
#include "QelMovieManager.h"
#include "QelRenderEngine.h"
#include "clip_maker.h"
#include "device_fixture.h"
#include "loop_script.h"
#include "media_fixture.h"
#include "program_windows.h"
#include "velmFileReport.h"
#include "velmPreparedMedia.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// An uncompressed BMP of the size and depth, its pixels black (a grey ramp for a palette); with
// headerOnly, the headers alone, as a file that claims a size it never holds.
void WriteBmp(const fs::path& path, int width, int height, int bits, bool headerOnly = false) {
  const std::uint32_t colors = bits <= 8 ? 1u << bits : 0;
  const std::uint32_t row = ((static_cast<std::uint32_t>(width) * bits + 31) / 32) * 4;
  const std::uint32_t offset = 54 + colors * 4, image = row * static_cast<std::uint32_t>(height);
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("BM", 2);
  u32(offset + image); u32(0); u32(offset);
  u32(40); u32(static_cast<std::uint32_t>(width)); u32(static_cast<std::uint32_t>(height)); u16(1);
  u16(static_cast<std::uint16_t>(bits)); u32(0); u32(image); u32(0); u32(0); u32(colors); u32(0);
  if (headerOnly) return;
  for (std::uint32_t c = 0; c < colors; ++c) u32((c * 255 / (colors - 1)) * 0x010101u);
  const std::vector<char> pixels(image, 0);
  out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
}

// An uncompressed Flash movie's header stating `length` bytes (a 0-bit frame rectangle, 24
// frames a second, one frame), followed by nothing more.
void WriteSwfHeader(const fs::path& path, std::uint32_t length) {
  std::ofstream out(path, std::ios::binary);
  out.write("FWS\x06", 4);
  out.write(reinterpret_cast<const char*>(&length), 4);
  out.write("\x00\x00\x18\x01\x00", 5);
}

// Two frames; odd sizes as raw BGR, which any size takes.
void WriteClip(const fs::path& path, int width, int height, const char* codec = "rawvideo") {
  testclip::ClipSpec spec;
  spec.width = width;
  spec.height = height;
  spec.frames = 2;
  spec.codec = codec;
  ASSERT_TRUE(testclip::MakeClip(path.string(), spec)) << path;
}

// An HD clip as a VJ brings it: H.264 where this FFmpeg has the encoder.
const char* HdCodec() { return testclip::HaveEncoder("libx264") ? "libx264" : "mpeg4"; }

std::string MovieRefusal(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height) + " is larger than the 720 x 480 a movie layer takes";
}

class MediaRefusalTest : public testsupport::HeadlessDeviceTest {
 protected:
  void SetUp() override {
    HeadlessDeviceTest::SetUp();
    root = testclip::TempDir("refusal");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
    HeadlessDeviceTest::TearDown();
  }

  std::unique_ptr<velmPreparedMedia> Make(int category, const fs::path& file) {
    velmPreparedMedia::Request request;
    request.category = category;
    request.entry = request.file = file.c_str();
    request.device = device;
    return velmPreparedMedia::Make(request);
  }

  fs::path root;
};

TEST_F(MediaRefusalTest, EachRefusalGivesItsRealReason) {
  if (!device) return;
  struct Case {
    const char* name;
    int category;
    std::function<void(const fs::path&)> write;
    std::string reason;  // empty: loaded
  };
  const std::string tooWide = "20000 x 4 is larger than the 16384 on a side a picture may be";
  const std::vector<Case> cases = {
      {"hd.mp4", MediaManager::kMovie, [](const fs::path& p) { WriteClip(p, 1280, 720, HdCodec()); },
       MovieRefusal(1280, 720)},
      {"wide.avi", MediaManager::kMovie, [](const fs::path& p) { WriteClip(p, 721, 480); }, MovieRefusal(721, 480)},
      {"tall.avi", MediaManager::kMovie, [](const fs::path& p) { WriteClip(p, 720, 481); }, MovieRefusal(720, 481)},
      {"full.avi", MediaManager::kMovie, [](const fs::path& p) { WriteClip(p, 720, 480); }, ""},
      {"sound.wav", MediaManager::kMovie, [](const fs::path& p) { ASSERT_TRUE(testclip::MakeWave(p.string(), 0.2)); },
       "the file holds no video stream the program can read"},
      {"wide.bmp", MediaManager::kTexture, [](const fs::path& p) { WriteBmp(p, 20000, 4, 24, true); }, tooWide},
      {"huge.bmp", MediaManager::kTexture, [](const fs::path& p) { WriteBmp(p, 9000, 8000, 24, true); },
       "9000 x 8000 holds more than the 8192 x 8192 texels a picture may have"},
      {"bump.bmp", MediaManager::kBumpMap, [](const fs::path& p) { WriteBmp(p, 20000, 4, 24, true); }, tooWide},
      {"flat.bmp", MediaManager::kCubeMap, [](const fs::path& p) { WriteBmp(p, 64, 64, 24); },
       "a flat picture, not a cube map of six faces"},
      {"texture.bmp", MediaManager::kTexture, [](const fs::path& p) { WriteBmp(p, 64, 64, 24); }, ""},
      {"noise.png", MediaManager::kTexture,
       [](const fs::path& p) { std::ofstream(p, std::ios::binary) << "\x89PNG\r\n\x1a\n not really a picture"; },
       velmFileReason(0)},
      {"300x200.bmp", MediaManager::kPicture, [](const fs::path& p) { WriteBmp(p, 300, 200, 24); },
       "300 x 200 is larger than the 256 x 256 a picture may be"},
      {"256x257.bmp", MediaManager::kPicture, [](const fs::path& p) { WriteBmp(p, 256, 257, 24); },
       "256 x 257 is larger than the 256 x 256 a picture may be"},
      {"256x256.bmp", MediaManager::kPicture, [](const fs::path& p) { WriteBmp(p, 256, 256, 24); }, ""},
      {"four.bmp", MediaManager::kPicture, [](const fs::path& p) { WriteBmp(p, 32, 32, 4); },
       "a 4-bit picture; a picture takes 8 bits a pixel or more"},
      {"one.bmp", MediaManager::kPicture, [](const fs::path& p) { WriteBmp(p, 32, 32, 1); },
       "a 1-bit picture; a picture takes 8 bits a pixel or more"},
      {"eight.bmp", MediaManager::kPicture, [](const fs::path& p) { WriteBmp(p, 32, 32, 8); }, ""},
      {"huge.swf", MediaManager::kFlash, [](const fs::path& p) { WriteSwfHeader(p, 80000000); },
       "80000000 bytes is larger than the 64 MiB a Flash movie may be"},
      {"cut.swf", MediaManager::kText, [](const fs::path& p) { WriteSwfHeader(p, 1000); },
       "movie is shorter than its header says (truncated file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = root / c.name;
    c.write(path);
    const std::unique_ptr<velmPreparedMedia> made = Make(c.category, path);
    if (c.reason.empty()) {
      EXPECT_TRUE(SUCCEEDED(made->m_hr)) << made->m_strReason;
    } else {
      EXPECT_TRUE(FAILED(made->m_hr));
      EXPECT_EQ(c.reason, made->m_strReason);
    }
  }
}

// The running program: movies over 720 x 480 found in Movie/ at start and one chosen in the media
// pane are each logged with their size, and the one of 720 x 480 is taken.
class MovieSizeProgramTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ui.messageAnswer = IDNO;  // the scanned media set is not saved at close
    fs::copy_file(fs::path(VELMORA_PROGRAM_DIR) / "System" / "flow.dll", folder.Root() / "System" / "flow.dll",
                  fs::copy_options::overwrite_existing);
    movies = folder.Root() / "Movie";
    mine = folder.Root() / "mine";
    fs::create_directories(movies);
    fs::create_directories(mine);
  }
  fs::path movies, mine;
};

TEST_F(MovieSizeProgramTest, EveryPathLogsTheSizeAndTheLimit) {
  WriteClip(movies / "00_hd.avi", 1280, 720, HdCodec());
  WriteClip(movies / "01_wide.avi", 721, 480);
  WriteClip(movies / "02_full.avi", 720, 480);
  WriteClip(mine / "tall.avi", 720, 481);

  std::string held[3];
  MediaManager::EntryChange replaced = MediaManager::EntryChange::kDone;
  std::string entryAfter = "not read";
  LoopScript script({[&] { return OutputPictures() >= 3; },
                     [&] {
                       CString path;
                       for (int s = 0; s < 3; ++s) {
                         TheScreenView()->GetEngine()->GetMovieManager()->QueryMovie(s, path);
                         held[s] = path.str();
                       }
                       MediaManager* media = TheScreenView()->GetMediaManager();
                       replaced = media->SetMediaEntry(MediaManager::kMovie, 5, (mine / "tall.avi").c_str());
                       media->WaitForLoads();
                       entryAfter = media->GetMediaSet()->GetEntry(MediaManager::kMovie, 5).str();
                       return true;
                     }});
  {
    CvelmApp app(folder.Path().c_str());
    ASSERT_EQ(0, app.InitInstance());
    EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
    app.ExitInstance();
  }
  EXPECT_EQ("", held[0]);
  EXPECT_EQ("", held[1]);
  EXPECT_EQ((movies / "02_full.avi").string(), held[2]);
  EXPECT_EQ(MediaManager::EntryChange::kLoading, replaced);
  EXPECT_EQ("", entryAfter) << "a refused movie changes nothing";
  const std::vector<std::string> shown = OtherMessages(ui);
  ASSERT_EQ(1u, shown.size()) << "the operator's choice is reported, the start-up's only logged";
  EXPECT_EQ(velmLoadString(IDS_MEDIA_REFUSED).str(), shown[0]);

  const std::string log = ReadFileBytes((folder.Root() / "velmora.log").string());
  const struct {
    fs::path path;
    int width, height;
  } refused[] = {{movies / "00_hd.avi", 1280, 720}, {movies / "01_wide.avi", 721, 480}, {mine / "tall.avi", 720, 481}};
  for (const auto& r : refused) {
    const std::string line =
        "\tCan not regist movie.: " + MovieRefusal(r.width, r.height) + "\r\n-------[" + r.path.string() + "]";
    EXPECT_NE(std::string::npos, log.find(line)) << line << "\n--- the log:\n" << log;
  }
  EXPECT_EQ(std::string::npos, log.find("02_full.avi]")) << "the movie that fits is not reported";
}

}  // namespace
}  // namespace apptest
