// The media pane's replace and delete of one media slot: the medium goes into the engine's slot
// (or leaves it) between two frames, so every layer that uses the slot shows the change at the
// next frame, on both pos; a file that cannot be loaded is reported and changes nothing.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "DIBCanvas.h"
#include "DIBImage.h"
#include "DShowMovieReader.h"
#include "DX8w52PrimObj_Mesh.h"
#include "MediaManager.h"
#include "Qel3DModelManager.h"
#include "QelFlashManager.h"
#include "QelMediaManager.h"
#include "QelMovieManager.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "velmFileReport.h"
#include "velmD3DFrame.h"
#include "velmEngineDoor.h"
#include "velmStringTable.h"
#include "win/text.h"

namespace {

// What the log says when a slot's medium cannot be loaded, by category; the texts the loading
// of a whole media set logs.
constexpr const char* kLoadFailure[MediaSet::kCategories] = {
    "Can not regist movie.",   "Can not regist 3DModel.", "Can not regist SWF.",     "Can not regist SWF-TEXT.",
    "Can not regist Texture.", "Can not regist CubeMap.", "Can not regist BumpMap.", "Can not regist Picture."};

// ending: upper case, with its dot
bool HasEnding(const char* path, const char* ending) {
  const std::string upper = win::UpperAscii(path);
  const std::size_t n = std::strlen(ending);
  return upper.size() >= n && upper.compare(upper.size() - n, n, ending) == 0;
}

}  // namespace

MediaManager::EntryChange MediaManager::SetMediaEntry(int category, int slot, const char* path) {
  if (category < 0 || category >= MediaSet::kCategories || slot < 0 || slot >= MediaSet::kSlots)
    return EntryChange::kRefused;
  if (!m_pMediaSet) m_pMediaSet = std::make_unique<MediaSet>();
  const bool hasPath = path && *path;
  if (hasPath && m_pMediaSet->IsRegistered(category, path)) return EntryChange::kDuplicate;

  CString entry = hasPath ? path : "";
  CDIBImage image;
  const bool live = m_pEngine && m_pEngine->GetMediaManager() && m_pFrame;
  if (!live) {
    // Nothing to load into: the cell shows the picture of a BMP file and the pending mark.
    if (hasPath && HasEnding(path, ".BMP")) image.LoadFromFile(Locate(entry));
    m_pMediaSet->SetEntry(category, slot, entry);
    DrawThumbnail(category, slot, image.IsCreated() ? &image : nullptr, entry, true);
    return EntryChange::kDone;
  }

  if (hasPath) {
    const HRESULT hr = LoadSlot(category, slot, entry, image);
    if (FAILED(hr)) {
      const CString file = Locate(path);
      velmReportFileFailure(IDS_MEDIA_REFUSED, kLoadFailure[category], file,
                            LoadFailureReason(category, file).c_str());
      return EntryChange::kRefused;
    }
    if (category == kMovie && !MovieThumbnail(Locate(entry), image)) image.Reset();
  } else {
    velmEngineDoor::Hold hold(m_pDoor, "media slot cleared");
    m_pEngine->GetMediaManager()->RemoveSlot(category, slot);
  }
  m_pMediaSet->SetEntry(category, slot, entry);
  DrawThumbnail(category, slot, image.IsCreated() ? &image : nullptr, entry, false);
  return EntryChange::kDone;
}

HRESULT MediaManager::LoadSlot(int category, int slot, CString& entry, CDIBImage& image) {
  IDirect3DDevice8* device = m_pFrame->GetDevice();
  CString file = Locate(entry);
  // A DXF model becomes a Qmx file first, which the entry then names; no frame waits for it.
  if (category == kModel && HasEnding(file, ".DXF")) {
    file = ConvertDXF(device, file);
    if (file.IsEmpty()) return E_FAIL;
    entry = file;
  }
  velmEngineDoor::Hold hold(m_pDoor, "media slot loaded");
  switch (category) {
    case kMovie: return m_pEngine->GetMovieManager()->RegisterMovie(slot, file);
    case kModel: {
      const HRESULT hr = m_pEngine->Get3DModelManager()->Register3DModel(slot, file);
      if (SUCCEEDED(hr)) ModelThumbnail(slot, image);
      return hr;
    }
    case kFlash:
    case kText: {
      CQelFlashManager* flash = m_pEngine->GetFlashManager();
      const LONG hr = category == kText ? flash->RegisterTextSWF(slot, file) : flash->RegisterMovie(slot, file);
      if (hr >= 0) FlashThumbnail(category, slot, image);
      return hr;
    }
    case kTexture:
      // the live slots are the engine's own
      return slot < CQelTextureManager::kFirstLiveSlot ? RegisterMedia(slot, kKindTexture, entry, &image, device)
                                                        : E_FAIL;
    case kCubeMap: return RegisterMedia(slot, kKindCube, entry, &image, device);
    case kBumpMap: return RegisterMedia(slot, kKindBump, entry, &image, device);
    case kPicture: return RegisterMedia(slot, kKindPicture, entry, &image, nullptr);
    default: return E_FAIL;
  }
}

bool MediaManager::MovieThumbnail(const CString& path, CDIBImage& image) const {
  std::error_code error;
  const auto bytes = std::filesystem::file_size(static_cast<const char*>(path), error);
  if (error) return false;
  if (static_cast<long long>(bytes) > kMaxThumbnailMovieBytes) {
    Log(0, "Over 100MB", path);
    return false;
  }
  CDShowMovieReader reader;
  if (!reader.Init(path)) {
    Log(0, "Can not regist movie.", path);
    return false;
  }
  const BITMAPINFOHEADER* frame = reader.GetVideoFrame(0);
  if (!frame) return false;
  DWORD colors = frame->biClrUsed;
  if (frame->biCompression == BI_BITFIELDS && (frame->biBitCount == 16 || frame->biBitCount == 32)) colors += 3;
  const BYTE* bits = reinterpret_cast<const BYTE*>(frame) + frame->biSize + colors * 4;
  try {
    image.CreateFromHeader(frame, bits);
  } catch (const CDIBResourceException&) {
    image.Reset();
  }
  return image.IsCreated();
}

void MediaManager::FlashThumbnail(int category, int slot, CDIBImage& image) {
  CQelFlashManager* flash = m_pEngine->GetFlashManager();
  const bool text = category == kText;
  Cw52SWFRender* player = nullptr;
  if (text)
    player = flash->QueryTextSWF(0, slot);
  else
    flash->QueryMovie(0, slot, player);
  CDIBCanvas canvas;
  if (!canvas.Create(320, 240, 16)) return;
  canvas.Fill(0);
  flash->GotoRender(canvas.GetDC(), player, text ? 48 : 0);
  canvas.ReleaseDC();
  image.CreateFromBitmap(canvas.GetBitmap());
}

void MediaManager::ModelThumbnail(int slot, CDIBImage& image) {
  CDX8w52PrimObj_Mesh* mesh = nullptr;
  m_pEngine->Get3DModelManager()->Query3DModel(slot, mesh);
  DWORD size = 0;
  const BYTE* icon = mesh ? mesh->GetIconData(size) : nullptr;
  constexpr DWORD kIconBytes = 4140;  // 45 rows of 92 bytes
  if (!icon || size < kIconBytes) return;
  BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biWidth = kCellSize;
  header.biHeight = kCellSize;
  header.biPlanes = 1;
  header.biBitCount = 16;
  header.biCompression = BI_RGB;
  header.biSizeImage = kIconBytes;
  try {
    image.CreateFromHeader(&header, icon);
  } catch (const CDIBResourceException&) {
    image.Reset();
  }
}
