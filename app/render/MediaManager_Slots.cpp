// Media slots changed while the show runs: the pane's replace and delete of one slot, and a
// whole media set opened or reloaded. A medium is made ready on the loader's workers, away from
// the frame and the UI thread, and goes into the engine's slot between two frames under a short
// hold; until then every layer that uses the slot shows what it showed. A newer load of a slot
// supersedes an older one.
#include <cstring>
#include <optional>

#include "DIBImage.h"
#include "MediaManager.h"
#include "Qel3DModelManager.h"
#include "QelFlashManager.h"
#include "QelMediaManager.h"
#include "QelMovieManager.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "velmD3DFrame.h"
#include "velmEngineDoor.h"
#include "velmFileReport.h"
#include "velmMediaLoader.h"
#include "velmStringTable.h"
#include "win/storedpath.h"
#include "win/text.h"

namespace {

// What the log says when a slot's medium cannot be loaded, by category.
constexpr const char* kLoadFailure[MediaSet::kCategories] = {
    "Can not regist movie.",   "Can not regist 3DModel.", "Can not regist SWF.",     "Can not regist SWF-TEXT.",
    "Can not regist Texture.", "Can not regist CubeMap.", "Can not regist BumpMap.", "Can not regist Picture."};

// Workers of the loader: two media are made at a time, so a long one does not hold up the rest.
constexpr int kLoadWorkers = 2;

bool HasEnding(const char* path, const char* ending) {
  const std::string upper = win::UpperAscii(path);
  const std::size_t n = std::strlen(ending);
  return upper.size() >= n && upper.compare(upper.size() - n, n, ending) == 0;
}

// The slots of a category that hold media files: the texture category's last two are the live
// textures.
int FileSlots(int category) {
  return category == MediaManager::kTexture ? CQelTextureManager::kFirstLiveSlot : MediaSet::kSlots;
}

}  // namespace

velmMediaLoader& MediaManager::Loader() {
  if (!m_pLoader)
    m_pLoader = std::make_unique<velmMediaLoader>(kLoadWorkers, [this](int key, std::unique_ptr<velmMediaLoader::Result> made) {
      OnLoaded(key, std::unique_ptr<velmPreparedMedia>(static_cast<velmPreparedMedia*>(made.release())));
    });
  return *m_pLoader;
}

bool MediaManager::CanLoadLive() const {
  return m_pEngine && m_pEngine->GetMediaManager() && m_pFrame && m_pFrame->GetDevice();
}

bool MediaManager::IsLoading() const { return m_pLoader && !m_pLoader->IsIdle(); }

void MediaManager::WaitForLoads() {
  if (m_pLoader) m_pLoader->WaitAll();
}

void MediaManager::CancelLoads(bool wait) {
  m_replacing.clear();
  if (m_pLoader) m_pLoader->CancelAll(wait);
}

velmPreparedMedia::Request MediaManager::MakeRequestFor(int category, int slot, const CString& entry,
                                                        IDirect3DDevice8* device) const {
  velmPreparedMedia::Request request;
  request.category = category;
  request.slot = slot;
  request.entry = entry;
  const std::optional<std::string> found =
      win::LocateStoredFile(static_cast<const char*>(entry), static_cast<const char*>(ProgramFolder()));
  request.found = found.has_value();
  request.file = found ? CString(found->c_str()) : entry;
  request.device = device;
  if (CQelFlashManager* flash = m_pEngine ? m_pEngine->GetFlashManager() : nullptr)
    request.flashOwner = flash->GetOwnerWindow();
  return request;
}

void MediaManager::StartLoad(int category, int slot, const CString& entry) {
  if (category >= kTexture) Log(1, "Registering texture", entry);
  const velmPreparedMedia::Request request = MakeRequestFor(category, slot, entry, m_pFrame->GetDevice());
  Loader().Start(Key(category, slot), [request](std::stop_token) {
    // Its device calls go in between frames.
    D3D8BackgroundWork background;
    return velmPreparedMedia::Make(request);
  });
}

bool MediaManager::HoldsOrLoads(int category, const char* path) const {
  const std::string wanted = win::UpperAscii(path);
  for (int slot = 0; slot < MediaSet::kSlots; ++slot) {
    const auto replacing = m_replacing.find(Key(category, slot));
    const CString& entry = replacing != m_replacing.end() ? replacing->second : m_pMediaSet->GetEntry(category, slot);
    if (win::UpperAscii(static_cast<const char*>(entry)) == wanted) return true;
  }
  return false;
}

MediaManager::EntryChange MediaManager::SetMediaEntry(int category, int slot, const char* path) {
  if (category < 0 || category >= MediaSet::kCategories || slot < 0 || slot >= MediaSet::kSlots)
    return EntryChange::kRefused;
  if (!m_pMediaSet) m_pMediaSet = std::make_unique<MediaSet>();
  const bool hasPath = path && *path;
  if (hasPath && HoldsOrLoads(category, path)) return EntryChange::kDuplicate;

  const CString entry = hasPath ? path : "";
  if (!CanLoadLive()) {
    // Nothing to load into: the cell shows the picture of a BMP file and the pending mark.
    CDIBImage image;
    if (hasPath && HasEnding(path, ".BMP")) image.LoadFromFile(Locate(entry));
    m_pMediaSet->SetEntry(category, slot, entry);
    DrawThumbnail(category, slot, image.IsCreated() ? &image : nullptr, entry, true);
    return EntryChange::kDone;
  }
  if (category == kTexture && slot >= CQelTextureManager::kFirstLiveSlot) {
    // the live slots are the engine's own
    if (hasPath)
      velmReportFileFailure(IDS_MEDIA_REFUSED, kLoadFailure[category], Locate(entry),
                            "the slot holds a live texture");
    return EntryChange::kRefused;
  }

  const int key = Key(category, slot);
  if (hasPath) {
    m_replacing[key] = entry;
    StartLoad(category, slot, entry);
    return EntryChange::kLoading;
  }
  // Cleared at once, and a load in hand for the slot dropped.
  m_replacing.erase(key);
  if (m_pLoader) m_pLoader->Cancel(key);
  {
    velmEngineDoor::Hold hold(m_pDoor, "media slot cleared");
    m_pEngine->GetMediaManager()->RemoveSlot(category, slot);
  }
  m_pMediaSet->SetEntry(category, slot, entry);
  DrawThumbnail(category, slot, nullptr, entry, false);
  return EntryChange::kDone;
}

void MediaManager::LoadMediaSetLive(std::unique_ptr<MediaSet> set) {
  if (!CanLoadLive()) return;
  if (set) {
    // The loads of the set that goes are let go; their results are released, never stored.
    CancelLoads(false);
    m_pMediaSet = std::move(set);
  }
  if (!m_pMediaSet) m_pMediaSet = std::make_unique<MediaSet>();
  ResetThumbnails();
  DrawLiveThumbnails();
  m_failed.clear();
  std::vector<std::pair<int, int>> emptied;
  for (int category = 0; category < MediaSet::kCategories; ++category)
    for (int slot = 0; slot < FileSlots(category); ++slot) {
      const auto replacing = m_replacing.find(Key(category, slot));
      if (replacing != m_replacing.end()) {
        // the operator's replacement goes on loading
        DrawThumbnail(category, slot, nullptr, replacing->second, true);
        continue;
      }
      const CString& entry = m_pMediaSet->GetEntry(category, slot);
      const bool model = category != kModel || HasEnding(entry, "DXF") || HasEnding(entry, "QMX");
      if (entry.IsEmpty() || !model) {
        if (m_pLoader) m_pLoader->Cancel(Key(category, slot));
        emptied.emplace_back(category, slot);
        continue;
      }
      // pending until its medium is in
      DrawThumbnail(category, slot, nullptr, entry, true);
      StartLoad(category, slot, entry);
    }
  velmEngineDoor::Hold hold(m_pDoor, "media slots emptied");
  for (const auto& [category, slot] : emptied) m_pEngine->GetMediaManager()->RemoveSlot(category, slot);
}

void MediaManager::OnLoaded(int key, std::unique_ptr<velmPreparedMedia> prepared) {
  if (!prepared) return;
  const auto replacing = m_replacing.find(key);
  const bool replaced = replacing != m_replacing.end();
  if (replaced) m_replacing.erase(replacing);
  Adopt(*prepared, replaced);
  if (m_slotLoaded) m_slotLoaded(prepared->m_iCategory, prepared->m_iSlot);
}

HRESULT MediaManager::StoreInEngine(velmPreparedMedia& made) {
  CQelTextureManager* textures = m_pEngine ? m_pEngine->GetTextureManager() : nullptr;
  if (!textures) return E_FAIL;
  const int slot = made.m_iSlot;
  HRESULT hr = E_FAIL;
  switch (made.m_iCategory) {
    case kMovie: return m_pEngine->GetMovieManager()->AdoptMovie(slot, made.m_pMovie);
    case kModel: return m_pEngine->Get3DModelManager()->Adopt3DModel(slot, made.m_pModel);
    case kFlash: return m_pEngine->GetFlashManager()->AdoptMovie(slot, made.m_players) < 0 ? E_FAIL : 0;
    case kText: return m_pEngine->GetFlashManager()->AdoptTextSWF(slot, made.m_players) < 0 ? E_FAIL : 0;
    case kTexture:
      hr = textures->RegisterTexture(slot, made.m_pool, made.m_pTexture);
      if (SUCCEEDED(hr)) made.m_pTexture = nullptr;
      return hr;
    case kBumpMap:
      hr = textures->RegisterBump(slot, made.m_pTexture);
      if (SUCCEEDED(hr)) made.m_pTexture = nullptr;
      return hr;
    case kCubeMap:
      hr = textures->RegisterCube(slot, made.m_pCube);
      if (SUCCEEDED(hr)) made.m_pCube = nullptr;
      return hr;
    case kPicture:
      hr = textures->RegisterDIB(slot, made.m_ulWidth, made.m_ulHeight, made.m_pPixels);
      if (SUCCEEDED(hr)) made.m_pPixels = nullptr;
      return hr;
    default: return E_FAIL;
  }
}

void MediaManager::Adopt(velmPreparedMedia& made, bool replacing) {
  for (const velmPreparedMedia::Note& note : made.m_notes) {
    if (note.reason.empty())
      Log(0, note.text.c_str(), note.detail.c_str());
    else
      velmLogFileFailure(note.text.c_str(), note.detail.c_str(), note.reason.c_str());
  }
  const int category = made.m_iCategory, slot = made.m_iSlot;
  HRESULT hr = made.m_hr;
  if (SUCCEEDED(hr) && m_pEngine) {
    velmEngineDoor::Hold hold(m_pDoor, "media slot loaded");
    hr = StoreInEngine(made);
  }
  if (FAILED(hr)) {
    const std::string reason = made.m_strReason.empty() ? velmFileReason(0) : made.m_strReason;
    if (replacing) {
      // The operator is told; the slot and its entry stay as they were.
      velmReportFileFailure(IDS_MEDIA_REFUSED, kLoadFailure[category], made.m_strFile, reason.c_str());
      return;
    }
    // One of the media set's: the slot stays empty in the engine and its cell bare.
    EntryFailed(category, slot, kLoadFailure[category], made.m_strEntry, reason);
    if (m_pEngine && m_pEngine->GetMediaManager() && m_pLoader) {
      velmEngineDoor::Hold hold(m_pDoor, "media slot emptied");
      m_pEngine->GetMediaManager()->RemoveSlot(category, slot);
    }
    ResetThumbnailCell(category, slot);
    return;
  }
  m_failed.erase({category, slot});
  // A DXF model is named by its Qmx file from now on.
  if (replacing || m_pMediaSet->GetEntry(category, slot) != made.m_strEntry)
    m_pMediaSet->SetEntry(category, slot, made.m_strEntry);
  DrawThumbnail(category, slot, made.m_thumbnail.IsCreated() ? &made.m_thumbnail : nullptr, made.m_strEntry, false);
}
