// The media manager of the output view: the media set and its file, the default media folders'
// scan, the loading of every entry into the engine's media managers when the device objects are
// made, and one thumbnail grid per category for the media pane.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "MediaSet.h"
#include "d3d8/d3d8.h"
#include "mfc/carchive.h"
#include "mfc/cstring.h"

class CDIBImage;
class CQelRenderBase;
class CQelRenderEngine;
class CQel_PlugInCommValue;
class velmD3DFrame;
class velmEngineDoor;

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
  enum class EntryChange { kDone, kDuplicate, kRefused };
  // Replaces or (with an empty path) clears an entry. With an engine the medium goes into (or
  // leaves) the engine's slot at once, between two frames, so every layer that uses the slot
  // shows it from the next frame; without one it loads with the next reload. kDuplicate when
  // the category already holds the path; kRefused when the medium cannot be loaded, which is
  // reported (message and log line); in both cases nothing changes.
  EntryChange SetMediaEntry(int category, int slot, const char* path);

  // Loads one texture, bump map, cube map, picture or live texture into the texture manager;
  // the thumbnail (when given) gets its picture.
  HRESULT RegisterMedia(int slot, int kind, const char* path, CDIBImage* thumbnail, IDirect3DDevice8* device);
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
  // program folder + "/sbn.dat": the file textures are saved through to become thumbnails.
  CString GetScratchPath() const;

 private:
  CString ProgramFolder() const;
  // Where an entry's file is here (stored paths may be upper-cased or come from Windows).
  CString Locate(const CString& entry) const;
  void Log(int level, const char* text, const char* detail = nullptr) const;
  // Logs why an entry's medium did not load (missing, unreadable, or not usable) by its file
  // name, and remembers the slot.
  void EntryFailed(int category, int slot, const char* failure, const CString& entry);
  // Why a located medium did not load, in the log's words: a movie the input refused for what it
  // is, a file that cannot be read, or contents that are not usable media.
  static std::string LoadFailureReason(int category, const char* file);
  // Every media value of the flow's layers, with its category and layer.
  void ForEachMediaValue(const std::function<void(int, CQel_PlugInCommValue&, CQelRenderBase&)>& visit) const;
  void RegisterMovies();
  void RegisterFlash(int category);
  void RegisterTextures(int category, int kind, IDirect3DDevice8* device, const char* failure, int lastSlot);
  void RegisterModels(IDirect3DDevice8* device);
  // The slot's DXF converted into a Qmx file beside it; the path of the Qmx file, or empty.
  CString ConvertDXF(IDirect3DDevice8* device, const CString& dxfPath);
  void DrawLiveThumbnail(CDIBImage& image, UINT resourceId, bool finalOutput);
  // A replaced slot's medium into the engine, with rendering held; entry becomes what the media
  // set is to store (a DXF model's Qmx file), image the slot's thumbnail where one is made there.
  HRESULT LoadSlot(int category, int slot, CString& entry, CDIBImage& image);
  // The first frame of a movie; false without one, and for a movie too large to make one of.
  bool MovieThumbnail(const CString& path, CDIBImage& image) const;
  // Frame 0 of a Flash movie's (frame 48 of a text movie's) pos-0 player.
  void FlashThumbnail(int category, int slot, CDIBImage& image);
  // The icon a Qmx model carries.
  void ModelThumbnail(int slot, CDIBImage& image);

  static inline CDIBImage* s_pSkinImage = nullptr;
  CQelRenderEngine* m_pEngine = nullptr;
  velmD3DFrame* m_pFrame = nullptr;
  velmEngineDoor* m_pDoor = nullptr;
  std::unique_ptr<MediaSet> m_pMediaSet;
  std::unique_ptr<CDIBImage> m_pThumbnails[MediaSet::kCategories];
  CString m_strProgramFolder;
  // (category, slot) of the entries that failed to load
  std::set<std::pair<int, int>> m_failed;
};
