// The 3D-model slots 0-24 of media category 1: Qmx meshes with their tangent basis, owned here
// and drawn by the model layers. Slot numbers come from stored records: a slot outside 0..24 is
// refused, and queried gives nothing.
#pragma once

#include <memory>

#include "win/types.h"

class CDX8w52PrimObj_Mesh;
class CQel3DModelManager_Model;

class CQel3DModelManager {
 public:
  static constexpr int kSlotNum = 25;

  CQel3DModelManager();
  virtual ~CQel3DModelManager();
  CQel3DModelManager(const CQel3DModelManager&) = delete;
  CQel3DModelManager& operator=(const CQel3DModelManager&) = delete;

  // 0 and the model stored when the Qmx file reads; E_FAIL, and the slot as it was, otherwise.
  HRESULT Register3DModel(int slot, const char* path);
  // The model read with its tangent basis, on any thread, touching no slot; E_FAIL, and no
  // model, when the file does not read, E_ABORT when the thread's stop (win::WorkStopped) ends
  // the load.
  static HRESULT Prepare3DModel(const char* path, std::unique_ptr<CQel3DModelManager_Model>& model);
  // A prepared model into the slot (the old one deleted); E_FAIL for a slot outside 0..24 or no
  // model, which is then the caller's still.
  HRESULT Adopt3DModel(int slot, std::unique_ptr<CQel3DModelManager_Model>& model);
  // mesh := the slot's mesh (still owned here), null for an empty or unknown slot; always 0.
  HRESULT Query3DModel(int slot, CDX8w52PrimObj_Mesh*& mesh);
  // Empties the slot, its mesh deleted; E_FAIL for a slot outside 0..24.
  HRESULT Remove3DModel(int slot);
  void RemoveAll();

 private:
  CQel3DModelManager_Model* m_pModels[kSlotNum] = {};
};
