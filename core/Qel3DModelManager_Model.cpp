/*
 * Creates its mesh when constructed and deletes it when destroyed; copying is disabled.
 */
#include "Qel3DModelManager_Model.h"

#include "DX8w52PrimObj_Mesh.h"

CQel3DModelManager_Model::CQel3DModelManager_Model() : m_pMesh(new CDX8w52PrimObj_Mesh) {}

CQel3DModelManager_Model::~CQel3DModelManager_Model() {
  delete m_pMesh;
  m_pMesh = nullptr;
}
