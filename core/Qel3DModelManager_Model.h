// One 3D-model slot: a loaded Qmx mesh, deleted with the entry.
#pragma once

class CDX8w52PrimObj_Mesh;

class CQel3DModelManager_Model {
 public:
  CQel3DModelManager_Model();
  virtual ~CQel3DModelManager_Model();
  CQel3DModelManager_Model(const CQel3DModelManager_Model&) = delete;
  CQel3DModelManager_Model& operator=(const CQel3DModelManager_Model&) = delete;

  CDX8w52PrimObj_Mesh* m_pMesh;
};
