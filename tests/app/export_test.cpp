// Movie export of a take: frame-stepped at 24, 30 and 60 frames a second whatever the machine's
// speed, at the export size, with the take's sound track; Cancel; a disk that is full.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "MainFrame.h"
#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "TakeData.h"
#include "loop_script.h"
#include "media_fixture.h"
#include "velmCommandIds.h"
#include "win/profile.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// What FFmpeg finds in a movie: the video frames, their size and rate, the sound's length, and
// a few decoded frames (RGB, top row first).
struct MovieFacts {
  bool opened = false;
  int frames = 0;
  int width = 0, height = 0;
  double rate = 0.0;
  bool hasAudio = false;
  double audioSeconds = 0.0;
  int audioRate = 0;
  std::vector<std::vector<uint8_t>> pictures;  // frames 0, 1, 2, ...
};

MovieFacts ReadMovie(const std::string& path, int keepFrames) {
  MovieFacts facts;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return facts;
  facts.opened = avformat_find_stream_info(format, nullptr) >= 0;
  const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  AVCodecContext* decoder = nullptr;
  if (video >= 0) {
    const AVStream* st = format->streams[video];
    facts.width = st->codecpar->width;
    facts.height = st->codecpar->height;
    facts.rate = av_q2d(st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate);
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, st->codecpar);
    if (avcodec_open2(decoder, codec, nullptr) < 0) avcodec_free_context(&decoder);
  }
  if (audio >= 0) {
    facts.hasAudio = true;
    facts.audioRate = format->streams[audio]->codecpar->sample_rate;
  }
  int64_t audioSamples = 0;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const auto keep = [&](AVFrame* f) {
    if (static_cast<int>(facts.pictures.size()) >= keepFrames) return;
    std::vector<uint8_t> rgb(static_cast<std::size_t>(f->width) * f->height * 3);
    SwsContext* sws = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                                     AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    uint8_t* planes[1] = {rgb.data()};
    const int strides[1] = {f->width * 3};
    sws_scale(sws, f->data, f->linesize, 0, f->height, planes, strides);
    sws_freeContext(sws);
    facts.pictures.push_back(std::move(rgb));
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == video) {
      ++facts.frames;
      if (decoder && avcodec_send_packet(decoder, packet) >= 0)
        while (avcodec_receive_frame(decoder, frame) >= 0) keep(frame);
    } else if (packet->stream_index == audio) {
      const AVCodecParameters* par = format->streams[audio]->codecpar;
      const int bytesPerSample = std::max(1, av_get_bits_per_sample(par->codec_id) / 8) * par->ch_layout.nb_channels;
      audioSamples += packet->size / std::max(1, bytesPerSample);
    }
    av_packet_unref(packet);
  }
  if (facts.audioRate) facts.audioSeconds = static_cast<double>(audioSamples) / facts.audioRate;
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return facts;
}

// 44.1 kHz mono 16-bit: a sine that swells and fades every half second.
void WriteWave(const fs::path& path, double seconds) {
  const uint32_t rate = 44100, samples = static_cast<uint32_t>(seconds * rate);
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4); u32(36 + samples * 2); out.write("WAVEfmt ", 8);
  u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
  out.write("data", 4); u32(samples * 2);
  for (uint32_t i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double swell = 0.5 + 0.5 * std::sin(t * 4 * M_PI);
    u16(static_cast<uint16_t>(static_cast<int16_t>(26000 * swell * std::sin(t * 2 * M_PI * 220))));
  }
}

// Mean colour of a block grid of an RGB picture, for comparing pictures of different sizes.
std::vector<double> BlockMeans(const uint8_t* rgb, int width, int height, int pitch, bool bgr, int blocks) {
  std::vector<double> means(static_cast<std::size_t>(blocks) * blocks * 3, 0.0);
  for (int by = 0; by < blocks; ++by)
    for (int bx = 0; bx < blocks; ++bx) {
      double sum[3] = {0, 0, 0};
      int n = 0;
      for (int y = by * height / blocks; y < (by + 1) * height / blocks; ++y)
        for (int x = bx * width / blocks; x < (bx + 1) * width / blocks; ++x, ++n)
          for (int c = 0; c < 3; ++c) sum[c] += rgb[static_cast<std::size_t>(y) * pitch + x * (bgr ? 4 : 3) + (bgr ? 2 - c : c)];
      for (int c = 0; c < 3; ++c) means[(static_cast<std::size_t>(by) * blocks + bx) * 3 + c] = n ? sum[c] / n : 0.0;
    }
  return means;
}

double MeanDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::fabs(a[i] - b[i]);
  return sum / a.size();
}

class ExportTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    CopyBuiltMedia(folder);
    ui.messageAnswer = IDNO;  // the media set is not saved at close
  }

  // The take: an engine event at 0 that shows the texture layer (the plasma, a picture that
  // holds still) under the blur mixer, and the end marker at seconds.
  static void MakeTake(double seconds, const std::string& sound) {
    CQelRenderEngine* engine = g_pScreenView->GetEngine();
    engine->AllHide(0);
    engine->QueryMixer("SoftBlur")->Show(0, true);
    engine->QueryRender("Texture")->Show(0, true);
    TakeData* take = g_pMainFrame->GetTakeData();
    take->Reset();
    take->BeginRecording(0.0);
    CMemFile* body = take->AddEngineEvent(0.0);
    CArchive ar(body, CArchive::store);
    engine->Serialize(0, ar);
    ar.Close();
    take->AddEndMarker(seconds);
    take->SetChanged(false);  // nothing to save at close
    if (!sound.empty()) {
      take->SetFlags(TakeData::kSoundFile);
      take->SetSoundReference(sound.c_str());
    }
  }
};

struct RateCase {
  int setting;
  int fps;
  const char* size;
  int width, height;
};

class ExportRateTest : public ExportTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(ExportRateTest, WritesTheTakesFramesAtTheRateAndSizeWithItsSound) {
  const RateCase c = GetParam();
  win::WriteProfileString("Export", "fps", std::to_string(c.setting).c_str(), folder.Ini());
  if (*c.size) win::WriteProfileString("Export", "size", c.size, folder.Ini());
  const fs::path wave = folder.Root() / "track.wav";
  WriteWave(wave, 4.0);
  const std::string movie = (folder.Root() / "take.avi").string();

  HRESULT begun = E_FAIL;
  QImage live;
  int before = 0;
  bool idleAfter = false;
  LoopScript script(
      {
          [&] {
            if (OutputPictures() < 3) return false;
            MakeTake(3.0, wave.string());
            before = OutputPictures();
            return true;
          },
          [&] {  // the same picture rendered live, for comparison
            if (OutputPictures() < before + 6) return false;
            live = g_pScreenView->GetOutputWindow()->GetPicture().copy();
            begun = g_pMainFrame->BeginMovieExport(movie.c_str());
            return true;
          },
          [&] {
            if (g_pMainFrame->GetTakeState() != CMainFrame::kTakeIdle) return false;
            before = OutputPictures();
            return true;
          },
          [&] {  // live frames again, with a sane clock
            if (OutputPictures() < before + 3) return false;
            idleAfter = !g_pScreenView->m_bExportMode && g_pScreenView->m_fElapsedTime < 1.0f;
            return true;
          },
      },
      std::chrono::seconds(120));
  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_EQ(0, begun);
  EXPECT_TRUE(idleAfter);
  EXPECT_TRUE(OtherMessages(ui).empty()) << OtherMessages(ui).front();
  EXPECT_EQ(0, app.ExitInstance());

  const MovieFacts facts = ReadMovie(movie, 40);
  ASSERT_TRUE(facts.opened);
  EXPECT_NEAR(3 * c.fps, facts.frames, 1) << "the take's length times the rate";
  EXPECT_NEAR(c.fps, facts.rate, 0.01);
  EXPECT_EQ(c.width, facts.width);
  EXPECT_EQ(c.height, facts.height);
  EXPECT_TRUE(facts.hasAudio);
  EXPECT_EQ(44100, facts.audioRate);
  EXPECT_NEAR(3.0, facts.audioSeconds, 0.05) << "the sound track cut to the take";
  // the frames are the rendered picture (the plasma holds still), not black or garbage
  ASSERT_FALSE(live.isNull());
  const auto reference = BlockMeans(live.constBits(), live.width(), live.height(), static_cast<int>(live.bytesPerLine()),
                                    true, 4);
  for (std::size_t k : {std::size_t{2}, facts.pictures.size() / 2, facts.pictures.size() - 1}) {
    ASSERT_LT(k, facts.pictures.size());
    const auto exported = BlockMeans(facts.pictures[k].data(), facts.width, facts.height, facts.width * 3, false, 4);
    EXPECT_LT(MeanDifference(reference, exported), 24.0) << "frame " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, ExportRateTest,
                         ::testing::Values(RateCase{0, 24, "", 320, 240}, RateCase{1, 30, "160x120", 160, 120},
                                           RateCase{2, 60, "640x480", 640, 480}),
                         [](const ::testing::TestParamInfo<RateCase>& info) {
                           return std::to_string(info.param.fps) + "fps";
                         });

TEST_F(ExportTest, CommandAsksWithoutSoundAndCancelLeavesAReadableMovieAndTheShowRunning) {
  const std::string movie = (folder.Root() / "cancelled.avi").string();
  ui.savePath = movie;
  bool cancelled = false;
  int before = 0;
  int statesAfter = -1;
  LoopScript script(
      {
          [&] {
            if (OutputPictures() < 3) return false;
            MakeTake(600.0, "");  // ten minutes: cancelled long before the end
            QTimer::singleShot(0, [] { g_pMainFrame->OnCommand(ID_MOVIE_EXPORT); });
            return true;
          },
          [&] {  // the progress dialog runs; Cancel after a while
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || g_pScreenView->m_fTime < 0.5f) return false;
            dialog->reject();
            cancelled = true;
            return true;
          },
          [&] {
            if (g_pMainFrame->GetTakeState() != CMainFrame::kTakeIdle) return false;
            before = OutputPictures();
            return true;
          },
          [&] {
            if (OutputPictures() < before + 3) return false;
            statesAfter = g_pMainFrame->GetTakeState();
            return true;
          },
      },
      std::chrono::seconds(90));
  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(CMainFrame::kTakeIdle, statesAfter);
  ASSERT_EQ(1u, ui.confirmations.size()) << "a take without sound asks first";
  EXPECT_EQ(velmLoadString(IDS_EXPORT_NO_SOUND).str(), ui.confirmations[0]);
  EXPECT_TRUE(OtherMessages(ui).empty()) << OtherMessages(ui).front();
  EXPECT_EQ(0, app.ExitInstance());
  const MovieFacts facts = ReadMovie(movie, 0);
  ASSERT_TRUE(facts.opened) << "a cancelled export leaves a closed movie";
  EXPECT_GT(facts.frames, 0);
  EXPECT_LT(facts.frames, 600 * 24);
  EXPECT_FALSE(facts.hasAudio);
}

TEST_F(ExportTest, FullDiskIsReportedAndTheShowGoesOn) {
  // a movie file on a device that is always full
  const fs::path full = folder.Root() / "full.avi";
  fs::create_symlink("/dev/full", full);
  ui.savePath = full.string();
  win::WriteProfileString("WARNING", "EXPORT_MOVIE", "No", folder.Ini());
  int before = 0;
  bool running = false;
  LoopScript script(
      {
          [&] {
            if (OutputPictures() < 3) return false;
            MakeTake(3.0, "");
            QTimer::singleShot(0, [] { g_pMainFrame->OnCommand(ID_MOVIE_EXPORT); });
            return true;
          },
          [&] {
            if (OtherMessages(ui).empty() || g_pMainFrame->GetTakeState() != CMainFrame::kTakeIdle) return false;
            before = OutputPictures();
            return true;
          },
          [&] {
            if (OutputPictures() < before + 3) return false;
            running = !g_pScreenView->m_bExportMode;
            return true;
          },
      },
      std::chrono::seconds(60));
  CvelmApp app(folder.Path().c_str());
  EXPECT_EQ(0, app.InitInstance());
  EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
  EXPECT_TRUE(running);
  ASSERT_EQ(1u, OtherMessages(ui).size());
  EXPECT_EQ(velmLoadString(IDS_EXPORT_WRITE_FAILED).str(), OtherMessages(ui)[0]);
  EXPECT_EQ(0, app.ExitInstance());
}

}  // namespace
}  // namespace apptest
