/*
 * Owns up to 25 models through a fixed array of raw pointers. Loading is split so the file read
 * can run apart from the slots. Prepare3DModel reads the mesh and its tangents, Adopt3DModel moves
 * the result into a slot and deletes the old model, and Register3DModel does both. Remove3DModel,
 * RemoveAll and the destructor delete models.
 */
#include "Qel3DModelManager.h"

#include "DX8w52PrimObj_Mesh.h"
#include "Qel3DModelManager_Model.h"

CQel3DModelManager::CQel3DModelManager() = default;

CQel3DModelManager::~CQel3DModelManager() { RemoveAll(); }

HRESULT CQel3DModelManager::Prepare3DModel(const char* path, std::unique_ptr<CQel3DModelManager_Model>& model) {
  // The output is cleared first, so every failure returns with no model.
  model.reset();
  if (!path) return E_FAIL;
  auto read = std::make_unique<CQel3DModelManager_Model>();
  // A load the thread's stop ended says so (E_ABORT); any other failure is the file's.
  if (const HRESULT hr = read->m_pMesh->LoadfromFile(path); FAILED(hr)) return hr == E_ABORT ? hr : E_FAIL;
  // A ComputeTangent failure other than E_ABORT still returns the model.
  if (read->m_pMesh->ComputeTangent() == E_ABORT) return E_ABORT;
  model = std::move(read);
  return 0;
}

HRESULT CQel3DModelManager::Adopt3DModel(int slot, std::unique_ptr<CQel3DModelManager_Model>& model) {
  if (slot < 0 || slot >= kSlotNum || !model) return E_FAIL;
  // The old model is deleted only after the checks pass. On E_FAIL the caller's pointer keeps
  // ownership.
  delete m_pModels[slot];
  m_pModels[slot] = model.release();
  return 0;
}

HRESULT CQel3DModelManager::Register3DModel(int slot, const char* path) {
  if (slot < 0 || slot >= kSlotNum) return E_FAIL;
  std::unique_ptr<CQel3DModelManager_Model> model;
  // The slot is checked before reading, so a bad slot costs no file read.
  if (FAILED(Prepare3DModel(path, model))) return E_FAIL;
  return Adopt3DModel(slot, model);
}

HRESULT CQel3DModelManager::Query3DModel(int slot, CDX8w52PrimObj_Mesh*& mesh) {
  // An out-of-range slot gives null instead of reading past the array.
  mesh = slot >= 0 && slot < kSlotNum && m_pModels[slot] ? m_pModels[slot]->m_pMesh : nullptr;
  return 0;
}

HRESULT CQel3DModelManager::Remove3DModel(int slot) {
  if (slot < 0 || slot >= kSlotNum) return E_FAIL;
  delete m_pModels[slot];
  m_pModels[slot] = nullptr;
  return 0;
}

void CQel3DModelManager::RemoveAll() {
  for (auto*& model : m_pModels) {
    delete model;
    model = nullptr;
  }
}
