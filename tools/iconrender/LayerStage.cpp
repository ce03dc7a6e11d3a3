/*
 * Renders each plug-in layer of a flow file offscreen and picks the frame that makes the best
 * icon. Open builds a scratch program folder, a headless Direct3D 8 device whose presented frames
 * land in sink_, and a render engine fed by a generated beat track; the other members rely on the
 * engine, device and mixer it sets up. BestPicture sets a layer up from kLooks, shows it alone
 * under the SoftBlur mixer, runs warm-up frames and keeps the best-scoring scaled frame. The
 * destructor undoes Open in reverse, ending with the scratch folder.
 */
#include "LayerStage.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "IconDrawing.h"
#include "QelMixerBase.h"
#include "QelMixerPlugInBase.h"
#include "QelRenderPlugInBase.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelSoundCaptureManager.h"
#include "QelTextureManager.h"
#include "QelMovieManager.h"
#include "QelCaptureMovieManager.h"
#include "QelFlashManager.h"
#include "Qel3DModelManager.h"
#include "QelParameter.h"
#include "Qel_PlugInCommValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "DIBColorConverter.h"
#include "DIBImage.h"
#include "d3dx/d3dx8.h"
#include "fake_capture_backend.h"
#include "win/crt.h"

namespace {

namespace fs = std::filesystem;

// Seconds per frame for FrameMove and Render: 40 warm-up frames advance the show 1.6 s and 80
// choice frames another 3.2 s.
constexpr float kElapsed = 0.04f;
constexpr int kWarmUpFrames = 40;
constexpr int kChoiceFrames = 80;
constexpr float kTrackSeconds = 200.0f;

// A show's sound as the layers hear it: a loud beat at 120 with tones over it, so that level
// and spectrum both move. Mono 16-bit 44100 Hz.
bool WriteBeatTrack(const fs::path& path) {
  const int rate = 44100;
  // 200 s at 44100 Hz is 8,820,000 samples, 17,640,000 bytes of data.
  const auto frames = static_cast<std::uint32_t>(rate * kTrackSeconds);
  std::vector<std::int16_t> samples(frames);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    // beat is the time since the last half-second, 120 beats a minute; swell falls from 1 to about
    // 0.22 by the end of each beat.
    const double beat = std::fmod(t, 0.5);
    // a square-wave bass that swells on every beat, with a sweep of tones over it
    const double swell = std::exp(-beat * 3.0);
    // The sign flips every 50 samples, a 100-sample period, or 441 Hz at this rate.
    const double bass = (i / 50) % 2 ? swell : -swell;
    double tones = 0.0;
    // Six harmonics of 110 Hz, each wobbling by up to 40 Hz at its own slow rate, weighted 1/k.
    for (int k = 1; k <= 6; ++k) tones += std::sin(2 * M_PI * (110.0 * k + 40.0 * std::sin(t * 0.7 * k)) * t) / k;
    // The bass reaches 30000 and the tones up to about 2500 x 2.45, so the clamp trims only the
    // loudest instants into the 16-bit range.
    samples[i] = static_cast<std::int16_t>(std::clamp(30000.0 * bass + 2500.0 * tones, -32767.0, 32767.0));
  }
  std::vector<std::uint8_t> bytes;
  // put writes v little-endian in n bytes, as RIFF requires.
  auto put = [&bytes](std::uint32_t v, int n) {
    for (int b = 0; b < n; ++b) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
  };
  const std::uint32_t data = frames * 2;
  bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts all bytes after these 8: the WAVE tag, the 24-byte fmt chunk and the
  // 8-byte data header make 36, plus the samples.
  put(36 + data, 4);
  bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4);
  put(1, 2);  // PCM
  // Then one channel, 44100 samples a second, 88200 bytes a second, 2 bytes a block and 16 bits a
  // sample.
  put(1, 2);
  put(rate, 4);
  put(rate * 2, 4);
  put(2, 2);
  put(16, 2);
  bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
  put(data, 4);
  const auto* raw = reinterpret_cast<const std::uint8_t*>(samples.data());
  bytes.insert(bytes.end(), raw, raw + data);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // False when opening or writing failed, which Open reports as its error.
  return static_cast<bool>(out.flush());
}

// A value of the layer set for its icon: the group, the value's place in it, and the value
// (the choice's index for a choice).
struct Setting {
  // A null group marks an unused entry that Apply skips, so a Look with fewer than three settings
  // leaves the rest empty.
  const char* group = nullptr;
  int index = 0;
  float value = 0.0f;
};

// How a layer is best seen in its icon.
struct Look {
  // Compared by LookOf with == against the plug-in's name, so it must match exactly.
  const char* library;
  float zoom = 1.0f;  // above 1: a closer cut
  float centreX = 0.5f, centreY = 0.5f;  // where the cut is centred, in shares of the frame
  int slot = 0;       // the media slot of its media values
  Setting settings[3] = {};
  bool film = false;  // shown as a frame of film
};

// Entries fill library, zoom, centreX, centreY, slot, settings and film in that order. A library
// not listed gets no settings, slot 0 and the centred full cut.
const Look kLooks[] = {
    {"Vym_Rail_Render", 2.0f, 0.3f, 0.6f},
    {"Vym_Panel_Render", 1.0f, 0.5f, 0.5f, 1, {{"Action", 3, 1.0f}}},
    {"Vym_StackPanel_Render", 1.0f, 0.5f, 0.5f, 0, {{"Action", 1, 1.0f}, {"Action", 0, 1}}},
    {"Vym_TextureLight_Render", 1.0f, 0.5f, 0.5f, 0, {{"Render", 1, 1.0f}}},
    {"Vym_Particle_Render", 1.0f, 0.5f, 0.5f, 0, {{"Action", 0, 1}, {"Action", 1, 1.0f}, {"Parameter", 0, 0.6f}}},
    {"Vym_TextureRing_Render", 1.0f, 0.5f, 0.5f, 1, {{"Parameter", 2, 1.2f}}},
    {"Vym_SpikeBall_Render", 1.0f, 0.5f, 0.5f, 0, {{"Parameter", 0, 1.0f}, {"Parameter", 1, 0.5f}}},
    {"Vym_Flash_Render", 1.0f, 0.5f, 0.5f, 0, {{"Blend", 0, 1}}},
    {"Vym_Movie_Render", 1.0f, 0.5f, 0.5f, 0, {}, true},
};

// Sets one value of the layer's group, whatever its kind.
void Apply(CQelRenderBase* layer, const Setting& setting) {
  if (!setting.group) return;
  CQelParameter* group = layer->QueryParameter(setting.group);
  CQelValueBase* value = group ? group->GetVariable(setting.index) : nullptr;
  if (!value) return;
  // Type 1 takes a float and type 2 an enum byte, which the float is truncated to; any other type
  // is left unchanged. Both are written at index 0.
  if (value->GetVariableType() == 1)
    static_cast<CQel_FloatValue*>(value)->SetValue(0, setting.value);
  else if (value->GetVariableType() == 2)
    static_cast<CQel_EnumValue*>(value)->SetValue(0, static_cast<BYTE>(setting.value));
}

// A 32-bit copy of a picture file, top row first, from the C allocator as the texture
// manager takes it; null when the file is no picture of at most 256 x 256.
void* PicturePixels(const fs::path& path, unsigned long& width, unsigned long& height) {
  CDIBImage picture;
  if (!picture.LoadFromFile(path.c_str())) return nullptr;
  CDIBColorConverter converter;
  // Convert(32) must report 32 so that the buffer holds four bytes a pixel.
  if (!converter.Attach(picture) || converter.Convert(32) != 32 || !converter.GetPixels()) return nullptr;
  const LONG w = picture.GetWidth(), h = picture.GetHeight();
  if (w <= 0 || h <= 0 || w > 256 || h > 256) return nullptr;
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  // A buffer shorter than w x h tightly packed pixels is refused, keeping the row copies below
  // inside it.
  if (converter.GetPixelBytes() < row * static_cast<std::size_t>(h)) return nullptr;
  auto* pixels = static_cast<BYTE*>(std::malloc(row * static_cast<std::size_t>(h)));
  if (!pixels) return nullptr;
  // A positive biHeight means the DIB stores its bottom row first, so rows are taken in reverse to
  // put row 0 at the top.
  const bool bottomUp = converter.GetHeader().biHeight > 0;
  for (LONG y = 0; y < h; ++y)
    std::memcpy(pixels + row * static_cast<std::size_t>(y),
                converter.GetPixels() + row * static_cast<std::size_t>(bottomUp ? h - 1 - y : y), row);
  width = static_cast<unsigned long>(w);
  height = static_cast<unsigned long>(h);
  return pixels;
}

const Look* LookOf(const std::string& library) {
  for (const Look& look : kLooks)
    if (library == look.library) return &look;
  return nullptr;
}

}  // namespace

// Copies each presented frame into last, packing rows tightly even when pitch is wider than 4 x
// width. On a little-endian host the bytes B, G, R, A read as 0xAARRGGBB, so the mask leaves
// 0x00RRGGBB.
void LayerStage::Sink::OnPresent(IDirect3DSwapChain8*, HWND, const BYTE* bgra, UINT width, UINT height, INT pitch) {
  last.width = static_cast<int>(width);
  last.height = static_cast<int>(height);
  last.pixels.resize(static_cast<std::size_t>(width) * height);
  for (UINT y = 0; y < height; ++y)
    for (UINT x = 0; x < width; ++x) {
      std::uint32_t v;
      std::memcpy(&v, bgra + static_cast<std::ptrdiff_t>(y) * pitch + 4 * x, 4);
      last.pixels[static_cast<std::size_t>(y) * width + x] = v & 0xFFFFFF;
    }
}

LayerStage::LayerStage() = default;

LayerStage::~LayerStage() {
  // Device objects are torn down only when Open got as far as restoring them; SetOutputType(0)
  // undoes the output type 1 set at the end of Open.
  if (engine_ && restored_) {
    engine_->SetOutputType(0, nullptr);
    engine_->InvalidateDeviceObjects(device_);
    engine_->DeleteDeviceObjects(device_);
  }
  // liveSamples_ come from RegisterMedia and belong here; the engine is reset before the depth and
  // back-buffer surfaces and the device are released.
  for (IDirect3DTexture8* sample : liveSamples_) sample->Release();
  engine_.reset();
  if (backBuffer_) backBuffer_->Release();
  if (depth_) depth_->Release();
  headless_.ReleaseDevice();
  DSoundSetCaptureBackend(nullptr);
  if (!folder_.empty()) {
    std::error_code ignored;
    // remove_all deletes the scratch folder's symlinks themselves, not the program folder's files
    // they point to.
    fs::remove_all(folder_, ignored);
  }
}

const char* LayerStage::Open(const fs::path& program) {
  // a scratch program folder: the built libraries and media, a copy of the flow file, and the
  // engine's log of its own
  folder_ = fs::temp_directory_path() / ("velmora_iconrender_" + std::to_string(::getpid()));
  std::error_code error;
  fs::remove_all(folder_, error);
  fs::create_directories(folder_ / "System", error);
  // Each filesystem call overwrites error, so only the directory creation and the flow file copy
  // can stop Open here.
  if (error) return "cannot make a scratch program folder";
  fs::create_directory_symlink(program / "DLLs", folder_ / "DLLs", error);
  for (const char* media : {"Movie", "SWF", "TEXT", "Picture", "Texture", "3DModel"})
    if (fs::exists(program / media)) fs::create_directory_symlink(program / media, folder_ / media, error);
  fs::copy_file(program / "System" / "flow.dll", folder_ / "System" / "flow.dll", error);
  if (error) return "no built program folder (build first)";
  if (!WriteBeatTrack(folder_ / "beat.wav")) return "cannot write the sound track";

  // The steps run in order: the device exists before the engine is given its surfaces,
  // RegisterFiles comes before the device objects are created, and RegisterMedia after they are
  // restored. A null return means success.
  if (const char* why = testsupport::HeadlessDevice::WhyNot(headless_.CreateDevice(kSide, kSide, false))) return why;
  device_ = headless_.device;
  // Presented frames go to sink_, where BestPicture reads them as sink_.last.
  D3D8SetPresentSink(device_, &sink_);
  device_->CreateDepthStencilSurface(kSide, kSide, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth_);
  device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer_);

  engine_ = std::make_unique<CQelRenderEngine>(folder_.c_str(), "MSG");
  if (engine_->Initilization(nullptr) < 0 ||
      FAILED(engine_->LoadFlowFile(nullptr, (folder_ / "System" / "flow.dll").c_str())))
    return "the program folder's flow file did not load";
  engine_->SetOffscreenSize(kSide);
  engine_->SetScreenSize(kSide, kSide);
  const D3DVIEWPORT8 view{0, 0, kSide, kSide, 0.0f, 1.0f};
  // Both screen positions draw into the one back buffer with the same viewport; only position 0
  // gets the depth surface.
  for (int pos = 0; pos < 2; ++pos) {
    engine_->SetScreenBackBuffer(pos, backBuffer_);
    engine_->SetScreenZBuffer(pos, pos == 0 ? depth_ : nullptr);
    engine_->SetScreenViewport(pos, view);
  }
  RegisterFiles(program);
  if (engine_->InitDeviceObjects(device_) < 0 || engine_->RestoreDeviceObjects(device_) < 0)
    return "the device objects were not restored";
  restored_ = true;
  RegisterMedia(program);
  // 120 beats a minute matches the half-second beat of the track.
  engine_->SetBPM(120);
  mixer_ = engine_->QueryMixer("SoftBlur");
  if (!mixer_) return "no blur mixer in the flow file";
  mixer_->Show(0, true);

  // the sound comes from the track, as during a movie export
  DSoundSetCaptureBackend(std::make_shared<CDSoundFakeCaptureBackend>());
  engine_->GetSoundCaptureManager()->Initialization(engine_.get(), engine_->GetLogger(), nullptr);
  engine_->SetOutputType(1, (folder_ / "beat.wav").c_str());
  return nullptr;
}

// The first file of a media folder with one of the extensions; empty when there is none.
fs::path FirstFile(const fs::path& folder, std::initializer_list<const char*> extensions) {
  // Sorted so the choice follows path order, not directory order; a missing folder sets error and
  // leaves the loop with nothing, giving an empty path.
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    for (const char* extension : extensions)
      if (entry.path().extension() == extension) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files.empty() ? fs::path() : files.front();
}

void LayerStage::RegisterFiles(const fs::path& program) {
  // slot 0 of the movies, the flash movies, the texts and the models
  if (!engine_->GetMovieManager() || !engine_->GetFlashManager() || !engine_->Get3DModelManager()) return;
  if (const fs::path movie = FirstFile(program / "Movie", {".avi", ".mpg", ".mp4"}); !movie.empty())
    engine_->GetMovieManager()->RegisterMovie(0, movie.c_str());
  if (const fs::path swf = FirstFile(program / "SWF", {".swf"}); !swf.empty())
    engine_->GetFlashManager()->RegisterMovie(0, swf.c_str());
  // The TEXT folder is searched for .swf files, which go to the flash manager as text.
  if (const fs::path text = FirstFile(program / "TEXT", {".swf"}); !text.empty())
    engine_->GetFlashManager()->RegisterTextSWF(0, text.c_str());
  if (const fs::path model = FirstFile(program / "3DModel", {".qmx"}); !model.empty())
    engine_->Get3DModelManager()->Register3DModel(0, model.c_str());
}

void LayerStage::RegisterMedia(const fs::path& program) {
  // the sample pictures and textures in every slot a layer may look at, as a media set would
  // put them there
  std::vector<fs::path> textures, pictures;
  for (const char* media : {"Texture", "Picture"}) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(program / media, error))
      if (entry.path().extension() == ".bmp") (media[0] == 'T' ? textures : pictures).push_back(entry.path());
  }
  std::sort(textures.begin(), textures.end());
  std::sort(pictures.begin(), pictures.end());
  CQelCaptureMovieManager* live = engine_->GetCaptureMovieManager();
  // Live samples are made only when the capture manager has a ring texture at 0, matching its size
  // and format so Frame can copy them over each ring entry.
  IDirect3DTexture8* ring = live ? live->GetFixedIndexTexture(0) : nullptr;
  D3DSURFACE_DESC ringDesc{};
  if (ring && SUCCEEDED(ring->GetLevelDesc(0, &ringDesc)))
    for (const fs::path& file : pictures) {
      IDirect3DTexture8* sample = nullptr;
      if (SUCCEEDED(D3DXCreateTextureFromFileExA(device_, file.c_str(), ringDesc.Width, ringDesc.Height, 1, 0,
                                                 ringDesc.Format, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                 nullptr, nullptr, &sample)))
        liveSamples_.push_back(sample);
    }
  // Pictures serve as textures too, after the textures proper.
  textures.insert(textures.end(), pictures.begin(), pictures.end());
  if (textures.empty()) return;
  CQelTextureManager* manager = engine_->GetTextureManager();
  for (int slot = 0; slot < CQelTextureManager::kFirstLiveSlot; ++slot) {
    // Slots below kFirstLiveSlot cycle through the files: with 3 files, slot 4 gets the second.
    const fs::path& file = textures[static_cast<std::size_t>(slot) % textures.size()];
    IDirect3DTexture8* texture = nullptr;
    if (SUCCEEDED(CQelTextureManager::LoadFromFile(device_, file.c_str(), texture, D3DPOOL_MANAGED)) && texture) {
      D3DSURFACE_DESC desc{};
      texture->GetLevelDesc(0, &desc);
      IDirect3DTexture8* normals = nullptr;
      // A normal map from the red channel, amplitude 10, becomes the slot's bump; clearing normals
      // on success leaves it to the manager, otherwise it is released below.
      if (SUCCEEDED(D3DXCreateTexture(device_, desc.Width, desc.Height, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                                      &normals)) &&
          SUCCEEDED(D3DXComputeNormalMap(normals, texture, nullptr, 0, D3DX_CHANNEL_RED, 10.0f)) &&
          SUCCEEDED(manager->RegisterBump(slot, normals)))
        normals = nullptr;
      if (normals) normals->Release();
      // A texture the manager refused is still ours to release.
      if (FAILED(manager->RegisterTexture(slot, D3DPOOL_MANAGED, texture))) texture->Release();
    }
    if (pictures.empty()) continue;
    unsigned long width = 0, height = 0;
    // The slot's DIB cycles through the pictures likewise; its pixels are freed only when
    // RegisterDIB fails.
    if (void* pixels = PicturePixels(pictures[static_cast<std::size_t>(slot) % pictures.size()], width, height))
      if (FAILED(manager->RegisterDIB(slot, width, height, pixels))) std::free(pixels);
  }
}

// The mixer's plug-in name first, then each layer's in mixer order; layers with no owner plug-in
// are skipped, and the list is empty before Open found the mixer.
std::vector<std::string> LayerStage::Libraries() const {
  std::vector<std::string> names;
  if (!mixer_) return names;
  if (CQelPlugInBase* own = mixer_->GetOwnerMixerPlugInBase()) names.push_back(own->GetPlugInName());
  for (int i = 0; i < mixer_->GetRenderBaseNum(); ++i)
    if (CQelPlugInBase* own = mixer_->GetRenderBase(i)->GetOwnerRenderPlugInBase()) names.push_back(own->GetPlugInName());
  return names;
}

// The first layer whose owner plug-in has this name, or null.
CQelRenderBase* LayerStage::LayerOf(const std::string& library) const {
  for (int i = 0; i < mixer_->GetRenderBaseNum(); ++i) {
    CQelPlugInBase* own = mixer_->GetRenderBase(i)->GetOwnerRenderPlugInBase();
    if (own && library == own->GetPlugInName()) return mixer_->GetRenderBase(i);
  }
  return nullptr;
}

// Shows exactly the listed layers on screen 0; an empty list hides them all.
void LayerStage::ShowOnly(const std::vector<CQelRenderBase*>& layers) {
  for (int i = 0; i < mixer_->GetRenderBaseNum(); ++i) {
    CQelRenderBase* layer = mixer_->GetRenderBase(i);
    bool shown = false;
    for (CQelRenderBase* wanted : layers) shown = shown || wanted == layer;
    layer->Show(0, shown);
  }
}

void LayerStage::Frame() {
  // time_ grows by 0.04 s a frame.
  time_ += kElapsed;
  engine_->FrameMove(0, device_, time_, kElapsed);
  // With no camera the live input is the show's own output, which a layer alone only feeds
  // back on itself: the sample pictures stand in for the camera, one in every ring entry.
  CQelCaptureMovieManager* live = engine_->GetCaptureMovieManager();
  for (int i = 0; live && !liveSamples_.empty() && i < live->GetRingBufferNum(); ++i)
    CQelRenderEngine::CopyTexture(device_, liveSamples_[static_cast<std::size_t>(i) % liveSamples_.size()],
                                  live->GetFixedIndexTexture(i));
  engine_->Render(0, device_, time_, kElapsed);
  // Present sends the frame through the sink set in Open, refreshing sink_.last.
  device_->Present(nullptr, nullptr, nullptr, nullptr);
  engine_->OnIdle();  // the flash movies paint their next frames here
}

RgbPicture LayerStage::BestPicture(const std::string& library, int width, int height) {
  const Look* look = LookOf(library);
  // the mixer draws nothing of its own
  CQelPlugInBase* mixerLibrary = mixer_->GetOwnerMixerPlugInBase();
  // The mixer's icon is the drawn blend picture, whatever the look table says.
  if (mixerLibrary && library == mixerLibrary->GetPlugInName()) return DrawBlendIcon(width, height);
  CQelRenderBase* layer = LayerOf(library);
  if (!layer) return {};
  if (look)
    for (const Setting& setting : look->settings) Apply(layer, setting);
  // Film only when the width leaves room for both strips; the cut is 10 pixels narrower so
  // FilmFrame brings it back to the requested width.
  const bool film = look && look->film && width > 2 * kFilmStrip;
  if (film) width -= 2 * kFilmStrip;
  // every media value of the layer on the chosen slot
  for (auto [name, group] : *layer->GetParameterMap()) {
    auto* parameter = static_cast<CQelParameter*>(group);
    for (int i = 0; i < parameter->GetValueNum(); ++i)
      if (CQelValueBase* value = parameter->GetVariable(i); value && value->GetVariableType() == 0)
        static_cast<CQel_PlugInCommValue*>(value)->SetData(0, look ? look->slot : 0);
  }
  ShowOnly({layer});
  // every layer starts the same show, whichever were rendered before it
  time_ = 1.0f;
  engine_->SetAccentTime(0.0f);
  // The accent time and the win::srand seed are reset along with time_, so random parts of the
  // show start alike as well.
  win::srand(1);
  for (int i = 0; i < kWarmUpFrames; ++i) Frame();
  RgbPicture best;
  double bestScore = -1.0;
  for (int i = 0; i < kChoiceFrames; ++i) {
    Frame();
    RgbPicture icon = look ? ScaleToIcon(sink_.last, width, height, look->zoom, look->centreX, look->centreY)
                           : ScaleToIcon(sink_.last, width, height);
    SpreadLight(icon);
    const double score = Readability(icon);
    // Ties keep the earlier frame; bestFrame_ keeps the full-size frame the chosen icon came from.
    if (score > bestScore) bestScore = score, best = std::move(icon), bestFrame_ = sink_.last;
  }
  // Every layer is hidden again, so the next call starts from an empty stage.
  ShowOnly({});
  return film ? FilmFrame(best) : best;
}
