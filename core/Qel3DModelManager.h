// Placeholder of the media slot manager the engine hands out; its slots and queries come with
// the media issue.
#pragma once

class CQel3DModelManager {
 public:
  CQel3DModelManager();
  virtual ~CQel3DModelManager();
  CQel3DModelManager(const CQel3DModelManager&) = delete;
  CQel3DModelManager& operator=(const CQel3DModelManager&) = delete;
};
