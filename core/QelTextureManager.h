// Placeholder of the media slot manager the engine hands out; its slots and queries come with
// the media issue.
#pragma once

class CQelTextureManager {
 public:
  CQelTextureManager();
  virtual ~CQelTextureManager();
  CQelTextureManager(const CQelTextureManager&) = delete;
  CQelTextureManager& operator=(const CQelTextureManager&) = delete;
};
