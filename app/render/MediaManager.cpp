/*
 * Keeps the media set, fills a fresh one from the program's default folders, loads its entries
 * into the engine's managers as device objects are made, and draws one thumbnail grid per
 * category. The device calls follow the device's life: InitDeviceObjects clears the failure record
 * and loads movies, Flash, text, pictures, bump and cube maps; RestoreDeviceObjects loads models
 * and the texture slots below the live ones, registers the two live textures and resumes the
 * loader; InvalidateDeviceObjects suspends the loader; DeleteDeviceObjects cancels loads and
 * waits. A media set read from an archive is read whole before it replaces the one in use.
 */
#include "MediaManager.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "DIBCanvas.h"
#include "DIBImage.h"
#include "DShowMovieReader.h"
#include "DX8w52PrimObj_Mesh.h"
#include "Qel3DModelManager.h"
#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelWorkFlow.h"
#include "Qel_EnumValue.h"
#include "Qel_PlugInCommValue.h"
#include "QelFlashManager.h"
#include "QelLogger.h"
#include "QelMovieManager.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "SkinLayout.h"
#include "d3dx/d3dx8.h"
#include "d3dx/image_core.h"
#include "dshow/dshow.h"
#include "velmMessage.h"
#include "velmSettings.h"
#include "velmFileReport.h"
#include "velmD3DFrame.h"
#include "velmEngineDoor.h"
#include "velmMediaLoader.h"
#include "velmStringTable.h"
#include "velmUIServices.h"
#include "win/findfile.h"
#include "win/gdi/gdi.h"
#include "win/inputfile.h"
#include "win/storedpath.h"
#include "win/text.h"

namespace {

namespace fs = std::filesystem;

// Bitmap resources DrawLiveThumbnail tries before drawing its own picture: 204 for the now-time
// texture's cell, 203 for the final output's.
constexpr UINT kNowTimeThumbnailId = 204;
constexpr UINT kFinalOutThumbnailId = 203;
// Where the thumbnails' background comes from in the skin.
constexpr int kSkinThumbnailX = skin::kMediaGridX;
constexpr int kSkinThumbnailY = skin::kMediaGridY;

// A blank bitmap of the size and depth, cleared to black.
void MakeBlank(CDIBImage& image, int width, int height, int bits) {
  CDIBCanvas canvas;
  // If the canvas cannot be created the image is left as it was.
  if (canvas.Create(width, height, bits)) {
    canvas.Fill(0);
    image.CreateFromBitmap(canvas.GetBitmap());
  }
}

// An ASCII suffix test that ignores case; a path shorter than the ending never matches.
bool EndsWithNoCase(const char* path, const char* ending) {
  const std::size_t n = std::strlen(path), m = std::strlen(ending);
  return n >= m && win::UpperAscii(path + n - m) == win::UpperAscii(ending);
}

// A DXF model is converted into a Qmx file of the same name beside it, and the DXF file stays;
// once that Qmx file is there the model is listed once, by its Qmx file.
std::vector<win::FoundFile> WithoutConvertedDXF(std::vector<win::FoundFile> files) {
  // The name without its last four characters, upper-cased, so "Car.dxf" and "CAR.QMX" both give
  // "CAR"; it is only called on names already known to end in ".qmx" or ".dxf".
  const auto stem = [](const std::string& name) { return win::UpperAscii(name.substr(0, name.size() - 4)); };
  std::set<std::string> converted;
  for (const win::FoundFile& file : files)
    if (EndsWithNoCase(file.name.c_str(), ".qmx")) converted.insert(stem(file.name));
  // Only DXF files with a matching Qmx stem are dropped; a Qmx file with no DXF file beside it,
  // and a DXF file with no Qmx file, both stay.
  std::erase_if(files, [&](const win::FoundFile& file) {
    return EndsWithNoCase(file.name.c_str(), ".dxf") && converted.count(stem(file.name)) != 0;
  });
  return files;
}

}  // namespace

// Each category's grid starts as a black 16-bit square of kThumbnailSize pixels, then takes the
// skin's background when a skin is set.
MediaManager::MediaManager() {
  for (auto& thumbnail : m_pThumbnails) {
    thumbnail = std::make_unique<CDIBImage>();
    MakeBlank(*thumbnail, kThumbnailSize, kThumbnailSize, 16);
  }
  ResetThumbnails();
}

MediaManager::~MediaManager() {
  m_pLoader.reset();
  // Removing the scratch file reports through the error code, so a missing file or a failed
  // removal is ignored and the destructor does not throw.
  std::error_code ignored;
  fs::remove(static_cast<const char*>(GetScratchPath()), ignored);
}

CString MediaManager::ProgramFolder() const {
  // The settings' program folder wins; without settings, the folder last given to DefaultScan is
  // used, or "." when there has been none.
  if (velmSettings* settings = velmGetSettings()) return settings->GetProgramFolder();
  return m_strProgramFolder.IsEmpty() ? CString(".") : m_strProgramFolder;
}

CString MediaManager::GetScratchPath() const {
  CString path;
  path.Format("%s/sbn.dat", static_cast<const char*>(ProgramFolder()));
  return path;
}

CString MediaManager::Locate(const CString& entry) const {
  const std::optional<std::string> found = win::LocateStoredFile(static_cast<const char*>(entry),
                                                                 static_cast<const char*>(ProgramFolder()));
  // When no stored file is found, the entry comes back exactly as written.
  return found ? CString(found->c_str()) : entry;
}

void MediaManager::Log(int level, const char* text, const char* detail) const {
  // Nothing is written until an engine with a logger has been set.
  if (m_pEngine && m_pEngine->GetLogger()) m_pEngine->GetLogger()->WriteMessage(level, text, detail);
}

CDIBImage* MediaManager::GetThumbnail(int category) const {
  // An out-of-range category gives null, which every drawing method checks before it selects a DC.
  return category >= 0 && category < MediaSet::kCategories ? m_pThumbnails[category].get() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Thumbnails

void MediaManager::ResetThumbnails() {
  // Each grid is redrawn from the skin's thumbnail area; without a created skin the grid is only
  // selected and released, so it keeps its pixels.
  CDIBImage* skin = s_pSkinImage;
  for (auto& thumbnail : m_pThumbnails) {
    DIBSurface* dc = thumbnail->SelectIntoDC();
    if (!dc) continue;
    if (skin && skin->IsCreated())
      skin->DrawPart(dc, 0, 0, kThumbnailSize, kThumbnailSize, kSkinThumbnailX, kSkinThumbnailY);
    thumbnail->DeselectFromDC();
  }
}

void MediaManager::ResetThumbnailCell(int category, int slot) {
  CDIBImage* thumbnail = GetThumbnail(category);
  if (!thumbnail || slot < 0 || slot >= MediaSet::kSlots) return;
  if (DIBSurface* dc = thumbnail->SelectIntoDC()) {
    DrawCellBackground(dc, slot);
    thumbnail->DeselectFromDC();
  }
}

void MediaManager::DrawCellBackground(DIBSurface* dc, int slot) {
  // Slots run five to a row: slot 7 is column 2, row 1, so its cell starts at (94, 47) and copies
  // the skin area at the same offset from the grid's origin.
  const int x = kCellPitch * (slot % 5), y = kCellPitch * (slot / 5);
  if (CDIBImage* skin = s_pSkinImage; skin && skin->IsCreated())
    skin->DrawPart(dc, x, y, x + kCellSize, y + kCellSize, kSkinThumbnailX + x, kSkinThumbnailY + y);
}

// Draws one cell in layers: the skin background, then the image stretched with halftone (or black
// when there is no image), then a caption strip, then a red frame when pending; the grid's DC
// stays selected until the end.
void MediaManager::DrawThumbnail(int category, int slot, CDIBImage* image, const char* caption, bool pending) {
  CDIBImage* thumbnail = GetThumbnail(category);
  if (!thumbnail || slot < 0 || slot >= MediaSet::kSlots) return;
  DIBSurface* dc = thumbnail->SelectIntoDC();
  if (!dc) return;
  const int x = kCellPitch * (slot % 5), y = kCellPitch * (slot / 5);
  DrawCellBackground(dc, slot);

  if (image && image->IsCreated()) {
    int width = kCellSize, height = kCellSize;
    if (category == kPicture) {
      // pictures keep their aspect: the longer side fills the cell
      const LONG w = image->GetWidth(), h = image->GetHeight();
      // For example, a 640×480 picture gives width 45 and height 480*45/640 = 33; the max calls
      // keep each side at least 1 and the divisor above 0.
      if (w >= h) height = std::max<LONG>(1, h * kCellSize / std::max<LONG>(w, 1));
      else width = std::max<LONG>(1, w * kCellSize / std::max<LONG>(h, 1));
    }
    if (DIBSurface* source = image->SelectIntoDC()) {
      const DIBSurface from = *source;
      // The grid's stretch mode is put back afterwards, so halftone applies to this blit only.
      const int mode = dc->stretchMode;
      dc->stretchMode = HALFTONE;
      // The picture is drawn from the cell's top-left corner, so a picture that is not square
      // leaves the skin background showing to its right or below it.
      DIBStretchBlt(*dc, x, y, width, height, from, 0, 0, image->GetWidth(), image->GetHeight(), SRCCOPY);
      dc->stretchMode = mode;
      image->DeselectFromDC();
    }
  } else {
    // With no image, the whole cell is painted black one pixel at a time.
    for (int yy = 0; yy < kCellSize; ++yy)
      for (int xx = 0; xx < kCellSize; ++xx) dc->SetColor(x + xx, y + yy, 0);
  }

  if (caption && *caption) {
    // white on an opaque black line at the cell's top, the path shortened so its file name shows
    QFont font(QStringLiteral("MS UI Gothic"));
    font.setPixelSize(10);
    const QFontMetrics metrics(font);
    const QString text = metrics.elidedText(QString::fromUtf8(caption), Qt::ElideLeft, kCellSize);
    // The strip is at most one cell high, and only its first textWidth columns are copied, so to
    // the right of a short caption the picture still shows.
    const int lineHeight = std::min(kCellSize, metrics.height());
    const int textWidth = std::min(kCellSize, metrics.horizontalAdvance(text));
    QImage strip(kCellSize, lineHeight, QImage::Format_RGB32);
    strip.fill(Qt::black);
    {
      QPainter painter(&strip);
      painter.setFont(font);
      painter.setPen(Qt::white);
      painter.drawText(QRect(0, 0, kCellSize, lineHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    for (int yy = 0; yy < lineHeight; ++yy)
      for (int xx = 0; xx < textWidth; ++xx) dc->SetColor(x + xx, y + yy, strip.pixel(xx, yy) & 0xFFFFFF);
  }

  if (pending) {
    const DWORD red = 0xC80000;
    // The frame is inset 8 pixels; for the cell at (0, 0) it runs from 8 to 36 on both axes, both
    // ends included.
    const int left = x + 8, top = y + 8, right = x + kCellSize - 8 - 1, bottom = y + kCellSize - 8 - 1;
    for (int xx = left; xx <= right; ++xx) {
      dc->SetColor(xx, top, red);
      dc->SetColor(xx, bottom, red);
    }
    for (int yy = top; yy <= bottom; ++yy) {
      dc->SetColor(left, yy, red);
      dc->SetColor(right, yy, red);
    }
  }
  thumbnail->DeselectFromDC();
}

// The pictures of the two live-texture slots: the program's bitmap resources, else drawn here.
void MediaManager::DrawLiveThumbnail(CDIBImage& image, UINT resourceId, bool finalOutput) {
  if (image.LoadFromResource(resourceId)) return;
  CDIBCanvas canvas;
  // If the 24-bit canvas cannot be made either, the image stays uncreated and DrawThumbnail paints
  // that cell black.
  if (!canvas.Create(kCellSize, kCellSize, 24)) return;
  DIBSurface* dc = canvas.GetDC();
  for (int y = 0; y < kCellSize; ++y)
    for (int x = 0; x < kCellSize; ++x) {
      // a lens (live input) or a stack of frames (the final output) over a dark gradient
      const int dx = x - kCellSize / 2, dy = y - kCellSize / 2;
      // The gradient value for row y is 0x10 + y, so row 0 gives 0x10 and row 44 gives 0x3C;
      // finalOutput shifts it 8 bits into another channel.
      DWORD c = static_cast<DWORD>(0x10 + y) << (finalOutput ? 8 : 0);
      // The lens is a disc of radius 14 around the centre (22, 22), with an inner disc of radius 7
      // in a second colour.
      if (!finalOutput && dx * dx + dy * dy < 14 * 14) c = (dx * dx + dy * dy < 7 * 7) ? 0xFF3060u : 0xE0E0E0u;
      // The final output's frame is an outline two pixels thick: points with |dx| of 14–15 or |dy|
      // of 10–11 inside the box |dx| < 16, |dy| < 12.
      if (finalOutput && std::abs(dx) < 16 && std::abs(dy) < 12 && ((std::abs(dx) > 13 || std::abs(dy) > 9)))
        c = 0x40F0FFu;
      if (y == 4 && x > 5 && x < 40 && (x / 3) % 2) c = 0xFF2020u;  // a "recording" bar
      dc->SetColor(x, y, c);
    }
  canvas.ReleaseDC();
  image.CreateFromBitmap(canvas.GetBitmap());
}

void MediaManager::ForEachMediaValue(
    const std::function<void(int, CQel_PlugInCommValue&, CQelRenderBase&)>& visit) const {
  // Without an engine or a root flow nothing is visited; null layers and null values are skipped
  // along the way.
  CQelWorkFlow* flow = m_pEngine ? m_pEngine->GetRootWorkFlow() : nullptr;
  if (!flow) return;
  for (int i = 0; i < flow->GetRenderBaseNum(); ++i) {
    CQelRenderBase* layer = flow->GetRenderBase(i);
    if (!layer) continue;
    // The parameter map's values are held untyped and taken here as CQelParameter groups.
    for (auto [name, pointer] : *layer->GetParameterMap()) {
      auto* group = static_cast<CQelParameter*>(pointer);
      for (int v = 0; group && v < group->GetValueNum(); ++v) {
        CQelValueBase* value = group->GetVariable(v);
        // a media value names its category by its sub-kind, the category + 1
        if (!value || value->GetVariableType() != 0) continue;
        const int category = value->GetVariableSubType() - 1;
        if (category < 0 || category >= MediaSet::kCategories) continue;
        visit(category, *static_cast<CQel_PlugInCommValue*>(value), *layer);
      }
    }
  }
}

// A value left negative at either of its two positions gets the category's first filled slot;
// values already set are kept.
void MediaManager::SelectDefaultSlots() {
  if (!m_pMediaSet) return;
  const auto firstFilled = [this](int category) {
    for (int slot = 0; slot < MediaSet::kSlots; ++slot)
      if (!m_pMediaSet->GetEntry(category, slot).IsEmpty()) return slot;
    // An empty texture category falls back to the texture manager's first live slot; any other
    // empty category gives -1, which leaves its values unset.
    return category == kTexture ? CQelTextureManager::kFirstLiveSlot : -1;
  };
  ForEachMediaValue([&](int category, CQel_PlugInCommValue& media, CQelRenderBase&) {
    const int slot = firstFilled(category);
    for (int pos = 0; pos < 2; ++pos)
      if (media.GetData(pos) < 0 && slot >= 0) media.SetData(pos, slot);
  });
}

// True when any layer shown at pos, meaning its show selection there is not 0, has a media value
// at pos naming a (category, slot) pair in m_failed; a layer without m_pShow counts as hidden.
bool MediaManager::UsesFailedEntry(int pos) const {
  bool uses = false;
  ForEachMediaValue([&](int category, CQel_PlugInCommValue& media, CQelRenderBase& layer) {
    const bool shown = layer.m_pShow && layer.m_pShow->GetSelectedIndex(pos) != 0;
    if (shown && m_failed.count({category, static_cast<int>(media.GetData(pos))}) != 0) uses = true;
  });
  return uses;
}

void MediaManager::EntryFailed(int category, int slot, const char* failure, const CString& file,
                               const std::string& reason) {
  // The slot stays recorded for UsesFailedEntry and HasFailedEntries until the next
  // InitDeviceObjects clears the record.
  m_failed.insert({category, slot});
  velmLogFileFailure(failure, file, reason.c_str());
}

// The first non-empty answer wins, in this order: for movies, the input's refusal and then the
// movie manager's; an open failure of this very file; the texture decoders' refusal for
// texture-like categories; the Flash manager's refusal for Flash and text; and finally the general
// reason for error 0.
std::string MediaManager::LoadFailureReason(int category, const char* file) {
  if (category == kMovie) {
    std::string refusal = DShowTakeOpenRefusal();
    if (refusal.empty()) refusal = CQelMovieManager::TakeRefusal();
    if (!refusal.empty()) return refusal;
  }
  // The reader's own failed open tells why; a file that opened was read and found unusable, for
  // a reason the texture decoders may know.
  const win::OpenFailure failure = win::TakeOpenFailure();
  // An open failure recorded for a different path does not count here.
  if (failure && failure.path == file) return velmFileReason(failure.error);
  if (category == kTexture || category == kCubeMap || category == kBumpMap) {
    std::string refusal = d3dx::TakeRefusal();
    if (!refusal.empty()) return refusal;
  }
  if (category == kFlash || category == kText) {
    std::string refusal = CQelFlashManager::TakeRefusal();
    if (!refusal.empty()) return refusal;
  }
  return velmFileReason(0);
}

// ---------------------------------------------------------------------------------------------
// The default folders

int MediaManager::DefaultScan(const char* programFolder) {
  // Loads of the set that goes are let go.
  CancelLoads(false);
  m_strProgramFolder = programFolder;
  m_pMediaSet = std::make_unique<MediaSet>();
  CString path;
  path.Format("%s/Sample.mcf", programFolder);
  m_pMediaSet->SetPath(path);

  const std::string root = programFolder;
  const auto fillWith = [&](int category, const std::vector<win::FoundFile>& files) {
    // Files fill slots in the order FindFiles returns them; files beyond kSlots are left out, and
    // slots past the end of the list stay empty.
    for (int slot = 0; slot < MediaSet::kSlots && slot < static_cast<int>(files.size()); ++slot)
      m_pMediaSet->SetEntry(category, slot, files[static_cast<std::size_t>(slot)].path.c_str());
  };
  const auto fill = [&](int category, const char* folder, const char* patterns) {
    fillWith(category, win::FindFiles(root + "/" + folder, patterns));
  };
  // Texture-folder files picked by what their upper-cased paths contain; stored upper-cased.
  const auto fillTextures = [&](int category, const char* patterns, const char* mark) {
    // Slots are counted over the wanted files only, so skipped bump or cube files leave no gaps.
    int slot = 0;
    for (const win::FoundFile& file : win::FindFiles(root + "/Texture", patterns)) {
      if (slot >= MediaSet::kSlots) break;
      const std::string upper = win::UpperAscii(file.path);
      const bool bump = upper.find("BUMP_") != std::string::npos;
      const bool cube = upper.find("CUBE_") != std::string::npos;
      // With a mark, a file is wanted when its path contains that mark; without one, when the path
      // contains neither mark anywhere, so a folder named that way excludes its files too.
      const bool wanted = mark ? upper.find(mark) != std::string::npos : !bump && !cube;
      if (wanted) m_pMediaSet->SetEntry(category, slot++, upper.c_str());
    }
  };
  fill(kMovie, "Movie", "*.avi");
  fill(kFlash, "SWF", "*.swf");
  // Text media are Flash files as well, taken from their own folder.
  fill(kText, "TEXT", "*.swf");
  fill(kPicture, "Picture", "*.bmp");
  fillTextures(kBumpMap, "*.dds", "BUMP_");
  fillTextures(kCubeMap, "*.dds", "CUBE_");
  fillTextures(kTexture, "*.bmp|*.tga|*.dds|*.jpg", nullptr);
  fillWith(kModel, WithoutConvertedDXF(win::FindFiles(root + "/3DModel", "*.qmx|*.dxf")));
  // The result is always 1, whatever the folders hold.
  return 1;
}

// ---------------------------------------------------------------------------------------------
// The media set file

bool MediaManager::SerializeMediaSet(const char* path, CArchive& ar, bool reload) {
  if (ar.IsStoring()) {
    // Storing with no set yet makes an empty one, so a file can be written before any scan or
    // load.
    if (!m_pMediaSet) m_pMediaSet = std::make_unique<MediaSet>();
    if (path) m_pMediaSet->SetPath(path);
    try {
      // An exception from Serialize becomes false, the same as a false return.
      return m_pMediaSet->Serialize(ar);
    } catch (const CException&) {
      return false;
    }
  }
  // Read whole before anything is let go: a file that fails leaves the media in use.
  std::unique_ptr<MediaSet> loaded = ReadMediaSet(ar);
  // A null set from ReadMediaSet returns false before UseMediaSet runs, so the media in use are
  // untouched.
  return loaded && UseMediaSet(std::move(loaded), reload);
}

std::unique_ptr<MediaSet> MediaManager::ReadMediaSet(CArchive& ar) {
  auto loaded = std::make_unique<MediaSet>();
  try {
    // A false return and an exception both give null, and the partly read set is freed along with
    // loaded.
    if (!loaded->Serialize(ar)) return nullptr;
  } catch (const CException&) {
    return nullptr;  // the file could not be read to its end
  }
  return loaded;
}

bool MediaManager::UseMediaSet(std::unique_ptr<MediaSet> set, bool reload) {
  if (!set) return false;
  // Loads are stopped and the thumbnails reset first; with reload, the old device objects are torn
  // down before the swap and made again from the new set.
  CancelLoads(false);
  ResetThumbnails();
  velmD3DFrame* view = m_pFrame;
  if (reload && view) {
    // If tearing down fails, false is returned and the set passed in is dropped, while the old set
    // stays in use.
    if (FAILED(view->InvalidateDeviceObjects()) || FAILED(view->DeleteDeviceObjects())) return false;
  }
  m_pMediaSet = std::move(set);
  // Without reload or a frame, the swap alone happens, and the new entries load when the device
  // objects are next made.
  if (reload && view) return SUCCEEDED(view->InitDeviceObjects()) && SUCCEEDED(view->RestoreDeviceObjects());
  return true;
}

bool MediaManager::Reload() {
  ResetThumbnails();
  velmD3DFrame* view = m_pFrame;
  if (!view) return false;
  // The four device-object steps run in order, and the first failure stops the chain.
  return SUCCEEDED(view->InvalidateDeviceObjects()) && SUCCEEDED(view->DeleteDeviceObjects()) &&
         SUCCEEDED(view->InitDeviceObjects()) && SUCCEEDED(view->RestoreDeviceObjects());
}

// ---------------------------------------------------------------------------------------------
// Loading the media

HRESULT MediaManager::RegisterMedia(int slot, int kind, const char* path, CDIBImage* thumbnail,
                                    IDirect3DDevice8* device) {
  Log(1, "Registering texture", path);
  // The thumbnail is blanked first, so after any failure below it stays black at cell size.
  if (thumbnail) MakeBlank(*thumbnail, kCellSize, kCellSize, 16);
  if (!m_pEngine || !path) return E_FAIL;
  CQelTextureManager* textures = m_pEngine->GetTextureManager();
  if (!textures) return E_FAIL;
  // Live kinds skip preparation: the texture manager registers the plug-in communication that path
  // names into the slot.
  if (kind == kKindLive) return textures->RegisterTexture(slot, m_pEngine->QueryPlugInCommunication(path));
  // Kinds map to categories as 3 to kCubeMap, 2 to kBumpMap and 4 to kPicture; any other kind
  // means kTexture.
  const int category = kind == kKindCube ? kCubeMap : kind == kKindBump ? kBumpMap : kind == kKindPicture ? kPicture : kTexture;
  const std::unique_ptr<velmPreparedMedia> made = velmPreparedMedia::Make(MakeRequestFor(category, slot, path, device));
  // A failed preparation returns its HRESULT before the engine or the thumbnail is touched.
  if (FAILED(made->m_hr)) return made->m_hr;
  const HRESULT hr = StoreInEngine(*made);
  if (FAILED(hr)) return hr;
  if (thumbnail && made->m_thumbnail.IsCreated()) thumbnail->CopyFrom(made->m_thumbnail);
  return 0;
}

void MediaManager::LoadNow(int category, int lastSlot, IDirect3DDevice8* device) {
  // lastSlot is inclusive; RestoreDeviceObjects passes kFirstLiveSlot - 1, so the live slots are
  // never loaded from entries.
  for (int slot = 0; slot <= lastSlot; ++slot) {
    const CString entry = m_pMediaSet->GetEntry(category, slot);
    if (entry.IsEmpty()) continue;
    // models are Qmx files, or DXF files converted into one; other files are passed over
    if (category == kModel && !EndsWithNoCase(entry, "DXF") && !EndsWithNoCase(entry, "QMX")) continue;
    // Only categories from kTexture up (textures, cube maps, bump maps, pictures) log their entry
    // here.
    if (category >= kTexture) Log(1, "Registering texture", entry);
    const std::unique_ptr<velmPreparedMedia> made = velmPreparedMedia::Make(MakeRequestFor(category, slot, entry, device));
    // Each entry is prepared and adopted on the calling thread before the next one starts.
    Adopt(*made, false);
  }
}

HRESULT MediaManager::InitDeviceObjects(IDirect3DDevice8* device) {
  if (!m_pEngine) return E_FAIL;
  Log(1, "MediaManager::InitDeviceObjects");
  // Clearing first means m_failed describes only this rebuild.
  m_failed.clear();
  if (m_pMediaSet) {
    Log(1, "Movie InitDeviceObjects");
    LoadNow(kMovie, MediaSet::kSlots - 1, device);
    Log(1, "FLASH InitDeviceObjects");
    LoadNow(kFlash, MediaSet::kSlots - 1, device);
    Log(1, "FLASH TEXT InitDeviceObjects");
    LoadNow(kText, MediaSet::kSlots - 1, device);
    Log(1, "Picture InitDeviceObjects");
    LoadNow(kPicture, MediaSet::kSlots - 1, device);
    Log(1, "BumpMap InitDeviceObjects");
    LoadNow(kBumpMap, MediaSet::kSlots - 1, device);
    Log(1, "Cubemap InitDeviceObjects");
    LoadNow(kCubeMap, MediaSet::kSlots - 1, device);
  }
  Log(1, "RenderEngine InitDeviceObjects");
  const HRESULT hr = m_pEngine->InitDeviceObjects(device);
  // A screen-mode failure is shown to the user and still returned.
  if (hr == QEL_E_SCREENMODE) {
    velmShowMessage(IDS_SCREEN_MODE, MB_ICONHAND);
  }
  return hr;
}

void MediaManager::DrawLiveThumbnails() {
  // The last two texture slots always show the live textures.
  const struct {
    int slot;
    const char* name;
    UINT resource;
    bool finalOutput;
  } live[] = {{23, "NOWTIMETEXTURE", kNowTimeThumbnailId, false}, {24, "FINALMIXEROUT", kFinalOutThumbnailId, true}};
  for (const auto& entry : live) {
    CDIBImage image;
    DrawLiveThumbnail(image, entry.resource, entry.finalOutput);
    DrawThumbnail(kTexture, entry.slot, &image, entry.name, false);
  }
}

HRESULT MediaManager::RestoreDeviceObjects(IDirect3DDevice8* device) {
  if (!m_pEngine) return E_FAIL;
  Log(1, "MediaManager::RestoreDeviceObjects");
  if (m_pMediaSet) {
    LoadNow(kModel, MediaSet::kSlots - 1, device);
    LoadNow(kTexture, CQelTextureManager::kFirstLiveSlot - 1, device);
  }
  // The second registration runs only when the first succeeds; if either fails, the live cells are
  // not drawn, and that failure does not reach the returned result.
  const bool live = SUCCEEDED(RegisterMedia(23, kKindLive, "NOWTIMETEXTURE", nullptr, device)) &&
                    SUCCEEDED(RegisterMedia(24, kKindLive, "FINALMIXEROUT", nullptr, device));
  if (live) DrawLiveThumbnails();
  const HRESULT hr = m_pEngine->RestoreDeviceObjects(device);
  // Loads held back while the device's objects were away go on.
  if (m_pLoader) m_pLoader->Resume();
  // Any success code from the engine is returned as 0.
  return FAILED(hr) ? hr : 0;
}

HRESULT MediaManager::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  // No load may hold an object of the device's default pool across a reset: running ones stop
  // and start again once the objects are restored.
  if (m_pLoader) m_pLoader->Suspend();
  // Without an engine the loader is still suspended, and success is returned.
  return m_pEngine ? m_pEngine->InvalidateDeviceObjects(device) : 0;
}

HRESULT MediaManager::DeleteDeviceObjects(IDirect3DDevice8* device) {
  // The media go, and with them whatever was being made for their slots.
  CancelLoads(true);
  return m_pEngine ? m_pEngine->DeleteDeviceObjects(device) : 0;
}
