#include "Qel3DModelManager.h"

#include "DX8w52PrimObj_Mesh.h"
#include "Qel3DModelManager_Model.h"

CQel3DModelManager::CQel3DModelManager() = default;

CQel3DModelManager::~CQel3DModelManager() { RemoveAll(); }

HRESULT CQel3DModelManager::Register3DModel(int slot, const char* path) {
  if (slot < 0 || slot >= kSlotNum || !path) return E_FAIL;
  auto* model = new CQel3DModelManager_Model;
  if (FAILED(model->m_pMesh->LoadfromFile(path))) {
    delete model;
    return E_FAIL;
  }
  model->m_pMesh->ComputeTangent();
  delete m_pModels[slot];
  m_pModels[slot] = model;
  return 0;
}

HRESULT CQel3DModelManager::Query3DModel(int slot, CDX8w52PrimObj_Mesh*& mesh) {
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
