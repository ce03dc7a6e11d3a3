// Placeholder of the media slot manager the engine hands out; its slots and queries come with
// the media issue.
#pragma once

class CQelMovieManager {
 public:
  CQelMovieManager();
  virtual ~CQelMovieManager();
  CQelMovieManager(const CQelMovieManager&) = delete;
  CQelMovieManager& operator=(const CQelMovieManager&) = delete;
};
