/*
 * Makes a slot's memory file and thumbnail on first request and drops both in Clear; IsUsed tests
 * only the memory file.
 */
#include "SceneSlot.h"

#include "DIBImage.h"

SceneSlot::SceneSlot() = default;
SceneSlot::~SceneSlot() = default;

CMemFile* SceneSlot::GetFile(bool reset) {
  if (!m_pFile) m_pFile = std::make_unique<CMemFile>(1024);
  if (reset) m_pFile->SetLength(0);
  m_pFile->SeekToBegin();
  return m_pFile.get();
}

CDIBImage* SceneSlot::GetThumbnail(bool create) {
  if (!m_pThumbnail && create) m_pThumbnail = std::make_unique<CDIBImage>();
  return m_pThumbnail.get();
}

void SceneSlot::Clear() {
  m_pFile.reset();
  m_pThumbnail.reset();
}

// Exchanges the owning pointers, so no snapshot bytes are copied.
void SceneSlot::Swap(SceneSlot& other) noexcept {
  m_pFile.swap(other.m_pFile);
  m_pThumbnail.swap(other.m_pThumbnail);
}
