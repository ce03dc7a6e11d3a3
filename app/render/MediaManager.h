// The media manager of the output view: the media set and its file, the default media folders'
// scan, the loading of every entry into the engine's media managers when the device objects are
// made, and one thumbnail grid per category for the media pane.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "MediaSet.h"
#include "d3d8/d3d8.h"
#include "mfc/carchive.h"
#include "mfc/cstring.h"
#include "velmPreparedMedia.h"

class CDIBImage;
struct DIBSurface;
class CQelRenderBase;
class CQelRenderEngine;
class CQel_PlugInCommValue;
class velmD3DFrame;
class velmEngineDoor;
class velmMediaLoader;

class MediaManager {
 public:
  // Categories of the media set.
  enum Category {
    kMovie = 0,
    kModel = 1,
    kFlash = 2,
    kText = 3,
    kTexture = 4,
    kCubeMap = 5,
    kBumpMap = 6,
    kPicture = 7,
  };
  // Kinds of RegisterMedia.
  enum Kind { kKindTexture = 0, kKindBump = 2, kKindCube = 3, kKindPicture = 4, kKindLive = 10 };
  static constexpr int kThumbnailSize = 235;
  static constexpr int kCellSize = 45;
  static constexpr int kCellPitch = 47;
  // Movies larger than this get no thumbnail.
  static constexpr long long kMaxThumbnailMovieBytes = 0x6400000;

  MediaManager();
  ~MediaManager();
  MediaManager(const MediaManager&) = delete;
  MediaManager& operator=(const MediaManager&) = delete;

  void SetEngine(CQelRenderEngine* engine) { m_pEngine = engine; }
  // The skin whose thumbnail background the grids start from (the application's; null: none).
  static void SetSkinImage(CDIBImage* skin) { s_pSkinImage = skin; }
  // The frame whose device objects a reload makes again, and the door a slot changes through;
  // without them the manager only keeps its list.
  void SetFrame(velmD3DFrame* frame, velmEngineDoor* door) {
    m_pFrame = frame;
    m_pDoor = door;
  }
  CQelRenderEngine* GetEngine() const { return m_pEngine; }

  HRESULT InitDeviceObjects(IDirect3DDevice8* device);
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device);

  // A fresh media set named program folder + "/Sample.mcf", filled from the default folders.
  int DefaultScan(const char* programFolder);
  // Storing: path (when given) becomes the media set's, then the set is stored. Loading: a new
  // set without a path reads the archive; with reload the device objects are made again
  // around it.
  bool SerializeMediaSet(const char* path, CArchive& ar, bool reload);
  // A whole media set read from the archive, or null when it is none (wrong signature, cut
  // short, unreadable); nothing in hand changes either way.
  static std::unique_ptr<MediaSet> ReadMediaSet(CArchive& ar);
  // A media set already read takes the place of the one in use; with reload the device objects
  // are made again around it.
  bool UseMediaSet(std::unique_ptr<MediaSet> set, bool reload);
  // The device objects made again for the current media set.
  bool Reload();
  // While frames are drawn: the set (null: the current one, reloaded) takes the place of the one
  // in use, and its media come into the engine's slots one by one as they are ready, each slot
  // showing its old medium until then; slots the set leaves empty are emptied at once. Media
  // that do not load are logged and their slots emptied.
  void LoadMediaSetLive(std::unique_ptr<MediaSet> set);
  enum class EntryChange { kDone, kDuplicate, kRefused, kLoading };
  // Replaces or (with an empty path) clears an entry. With an engine and its device the medium
  // is made ready away from the frame and the UI thread (kLoading) and then goes into the
  // engine's slot between two frames, so every layer that uses the slot shows it from the next
  // frame on and its old medium until then; the entry and the cell's thumbnail change with it.
  // A medium that cannot be loaded is reported then (message and log line) and changes nothing.
  // A clear is done at once (kDone). Without an engine the entry changes at once and loads with
  // the next reload. kDuplicate when the category already holds (or is loading) the path, which
  // changes nothing.
  EntryChange SetMediaEntry(int category, int slot, const char* path);
  // Whether media are being made ready for slots.
  bool IsLoading() const;
  // Until every medium being made ready is in its slot or reported (UI thread, never under the
  // engine's door).
  void WaitForLoads();
  // Loads in hand are dropped; with wait, nothing they made is left on return.
  void CancelLoads(bool wait);
  // Told on the UI thread whenever a slot's medium was loaded or failed, and its cell redrawn.
  void SetSlotLoadedHandler(std::function<void(int category, int slot)> handler) { m_slotLoaded = std::move(handler); }

  // Loads one texture, bump map, cube map, picture or live texture into the texture manager;
  // the thumbnail (when given) gets its picture.
  HRESULT RegisterMedia(int slot, int kind, const char* path, CDIBImage* thumbnail, IDirect3DDevice8* device);
  // Why a located medium did not load, in the log's words: a movie the input refused for what it
  // is, a movie or texture refused for what it holds (its size over the limit, no video), a file
  // that cannot be read, or contents that are not usable media. Asked on the thread that failed
  // to open it.
  static std::string LoadFailureReason(int category, const char* file);
  void ResetThumbnails();
  void DrawThumbnail(int category, int slot, CDIBImage* image, const char* caption, bool pending);
  CDIBImage* GetThumbnail(int category) const;

  MediaSet* GetMediaSet() const { return m_pMediaSet.get(); }
  bool IsModified() const { return m_pMediaSet && m_pMediaSet->IsChanged(); }
  void SetModified(bool modified) {
    if (m_pMediaSet) m_pMediaSet->SetChanged(modified);
  }
  // Layers whose media values were never given a slot take the first filled slot of their
  // category, so that every layer shows something before the user picks media.
  void SelectDefaultSlots();
  // Whether a shown layer's media value of pos names a slot whose medium could not be loaded
  // when the device objects were last made.
  bool UsesFailedEntry(int pos) const;
  bool HasFailedEntries() const { return !m_failed.empty(); }
  // program folder + "/sbn.dat": a scratch file of earlier versions, removed with the manager.
  CString GetScratchPath() const;

 private:
  CString ProgramFolder() const;
  // Where an entry's file is here (stored paths may be upper-cased or come from Windows).
  CString Locate(const CString& entry) const;
  void Log(int level, const char* text, const char* detail = nullptr) const;
  // Logs why an entry's medium did not load (missing, unreadable, or not usable) by its file
  // name, and remembers the slot.
  void EntryFailed(int category, int slot, const char* failure, const CString& entry, const std::string& reason);
  // Every media value of the flow's layers, with its category and layer.
  void ForEachMediaValue(const std::function<void(int, CQel_PlugInCommValue&, CQelRenderBase&)>& visit) const;
  void DrawLiveThumbnail(CDIBImage& image, UINT resourceId, bool finalOutput);
  void DrawLiveThumbnails();
  // A cell as the skin has it: no picture, no caption.
  void ResetThumbnailCell(int category, int slot);
  static void DrawCellBackground(DIBSurface* dc, int slot);

  // ---- media made ready, then adopted into the engine's slots
  static int Key(int category, int slot) { return category * MediaSet::kSlots + slot; }
  velmMediaLoader& Loader();
  bool CanLoadLive() const;
  // Everything a slot's medium is made from, decided here on the UI thread.
  velmPreparedMedia::Request MakeRequestFor(int category, int slot, const CString& entry,
                                            IDirect3DDevice8* device) const;
  // Made now, on this thread, and adopted as one of a media set's (start-up, device reset).
  void LoadNow(int category, int lastSlot, IDirect3DDevice8* device);
  // Made on a worker, adopted when ready.
  void StartLoad(int category, int slot, const CString& entry);
  void OnLoaded(int key, std::unique_ptr<velmPreparedMedia> prepared);
  // The prepared medium into the engine's slot, under a short hold; replacing: a slot the
  // operator replaced, whose failure is shown and changes nothing, else one of the media set's,
  // whose failure is logged and leaves the slot empty.
  void Adopt(velmPreparedMedia& prepared, bool replacing);
  HRESULT StoreInEngine(velmPreparedMedia& prepared);
  // Whether the category holds the path, or will once the loads in hand are in.
  bool HoldsOrLoads(int category, const char* path) const;

  static inline CDIBImage* s_pSkinImage = nullptr;
  CQelRenderEngine* m_pEngine = nullptr;
  velmD3DFrame* m_pFrame = nullptr;
  velmEngineDoor* m_pDoor = nullptr;
  std::unique_ptr<MediaSet> m_pMediaSet;
  std::unique_ptr<CDIBImage> m_pThumbnails[MediaSet::kCategories];
  CString m_strProgramFolder;
  // (category, slot) of the entries that failed to load
  std::set<std::pair<int, int>> m_failed;
  // Slots being replaced by the operator, by key: the entries they are to hold.
  std::map<int, CString> m_replacing;
  std::function<void(int, int)> m_slotLoaded;
  // Last: it goes first, and with it every load in hand.
  std::unique_ptr<velmMediaLoader> m_pLoader;
};
