// One of the scene bank's 36 scenes: the stored snapshot in a memory file and its thumbnail.
// A slot is used while its memory file exists.
#pragma once

#include <memory>

#include "mfc/cmemfile.h"

class CDIBImage;

class SceneSlot {
 public:
  SceneSlot();
  ~SceneSlot();
  SceneSlot(const SceneSlot&) = delete;
  SceneSlot& operator=(const SceneSlot&) = delete;

  // The memory file, made when missing; reset empties it. Always rewound.
  CMemFile* GetFile(bool reset);
  // The thumbnail; made when missing and create is set, else null when missing.
  CDIBImage* GetThumbnail(bool create);
  bool IsUsed() const { return m_pFile != nullptr; }
  void Clear();
  void Swap(SceneSlot& other) noexcept;

 private:
  std::unique_ptr<CMemFile> m_pFile;
  std::unique_ptr<CDIBImage> m_pThumbnail;
};
