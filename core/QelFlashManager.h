// Placeholder of the media slot manager the engine hands out; its slots and queries come with
// the media issue.
#pragma once

class CQelFlashManager {
 public:
  CQelFlashManager();
  virtual ~CQelFlashManager();
  CQelFlashManager(const CQelFlashManager&) = delete;
  CQelFlashManager& operator=(const CQelFlashManager&) = delete;
};
