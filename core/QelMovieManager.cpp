#include "QelMovieManager.h"

#include "DShowMovieReader.h"
#include "QelMovieManager_Movie.h"

namespace {

// True when the file opens as a movie with video no larger than the layer takes.
bool IsPlayableMovie(const char* path) {
  CDShowMovieReader reader;
  const bool opened = reader.Init(path);
  const bool fits = opened && reader.GetWidth() <= CQelMovieManager::kMaxWidth &&
                    reader.GetHeight() <= CQelMovieManager::kMaxHeight;
  reader.Release();
  return fits;
}

}  // namespace

CQelMovieManager::CQelMovieManager() = default;

CQelMovieManager::~CQelMovieManager() { RemoveAll(); }

HRESULT CQelMovieManager::RegisterMovie(int slot, const char* path) {
  if (slot < 0 || slot >= kSlotNum || !path || !IsPlayableMovie(path)) return E_FAIL;
  delete m_pMovies[slot];
  m_pMovies[slot] = new CQelMovieManager_Movie(path);
  return 0;
}

HRESULT CQelMovieManager::QueryMovie(int slot, CString& path) {
  path = "";
  if (slot >= 0 && slot < kSlotNum && m_pMovies[slot]) path = m_pMovies[slot]->m_strPath;
  return 0;
}

void CQelMovieManager::RemoveAll() {
  for (auto*& movie : m_pMovies) {
    delete movie;
    movie = nullptr;
  }
}
