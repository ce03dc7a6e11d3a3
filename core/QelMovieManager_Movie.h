// One movie slot: the path of a movie file that opened and fits 720 x 480. The movie layer opens
// the file itself.
#pragma once

#include "mfc/cstring.h"

class CQelMovieManager_Movie {
 public:
  explicit CQelMovieManager_Movie(const char* path) : m_strPath(path) {}
  virtual ~CQelMovieManager_Movie();
  CQelMovieManager_Movie(const CQelMovieManager_Movie&) = delete;
  CQelMovieManager_Movie& operator=(const CQelMovieManager_Movie&) = delete;

  CString m_strPath;
};
