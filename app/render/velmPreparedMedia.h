// One media slot's medium made ready, on any thread, and not yet in the engine: what the
// engine's table is to hold, the slot's thumbnail, and what the log is to say about it. Made
// without touching the engine or the log; whatever it holds and is not adopted goes with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DIBImage.h"
#include "QelFlashManager.h"
#include "d3d8/d3d8.h"
#include "mfc/cstring.h"
#include "velmMediaLoader.h"

class CQel3DModelManager_Model;
class CQelMovieManager_Movie;

class velmPreparedMedia : public velmMediaLoader::Result {
 public:
  // What to make, all decided on the UI thread.
  struct Request {
    int category = 0;
    int slot = 0;
    CString entry;       // as the media set names it
    CString file;        // where it is here
    bool found = true;   // false: no file is there by that name
    IDirect3DDevice8* device = nullptr;
    HWND flashOwner = nullptr;  // the Flash players' owner window
  };
  // A line for the log, written when the medium is adopted (level 0): with a reason, as a
  // file's failure.
  struct Note {
    std::string text;
    std::string detail;
    std::string reason;
  };

  explicit velmPreparedMedia(const Request& request);
  ~velmPreparedMedia() override;
  velmPreparedMedia(const velmPreparedMedia&) = delete;
  velmPreparedMedia& operator=(const velmPreparedMedia&) = delete;

  // The medium of one slot of the media set's categories 0-7 (the live textures are the
  // engine's own and not made here). Made on a thread whose work is stopped (win/workstop.h), it
  // gives up within a band of its work and holds nothing, with E_ABORT and no reason.
  static std::unique_ptr<velmPreparedMedia> Make(const Request& request);
  bool DeviceWasLost() const override { return m_hr == D3DERR_DEVICELOST; }

  // The cell-sized picture of a texture: its smallest level that still covers a cell (its only
  // one without mip levels), averaged down in strips, so even a large level takes no copy.
  static bool TextureThumbnail(IDirect3DBaseTexture8* texture, CDIBImage& image);

  // A DXF model written as a Qmx file beside it; the Qmx file's path, or empty with the reason
  // in notes.
  static CString ConvertDXF(IDirect3DDevice8* device, const CString& dxfPath, std::vector<Note>& notes);

  int m_iCategory;
  int m_iSlot;
  CString m_strEntry;  // what the media set is to hold: a converted DXF model's Qmx file
  CString m_strFile;
  HRESULT m_hr = E_FAIL;
  std::string m_strReason;  // why it failed, in the log's words
  std::vector<Note> m_notes;
  CDIBImage m_thumbnail;

  // What goes into the engine's tables, by category; given up (null) once adopted.
  D3DPOOL m_pool = D3DPOOL_DEFAULT;
  IDirect3DTexture8* m_pTexture = nullptr;  // textures and bump maps
  IDirect3DCubeTexture8* m_pCube = nullptr;
  void* m_pPixels = nullptr;  // a picture's, from the C allocator
  unsigned long m_ulWidth = 0;
  unsigned long m_ulHeight = 0;
  std::unique_ptr<CQelMovieManager_Movie> m_pMovie;
  std::unique_ptr<CQel3DModelManager_Model> m_pModel;
  CQelFlashManager::Players m_players;

 private:
  void MakeMovie();
  void MakeModel(IDirect3DDevice8* device);
  void MakeFlash(HWND owner);
  void MakeTexture(IDirect3DDevice8* device);
  void MakeCube(IDirect3DDevice8* device);
  void MakeBump(IDirect3DDevice8* device);
  void MakePicture();
};
