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

void CQelMovieManager::Store(int slot, CQelMovieManager_Movie* movie) {
  delete m_pMovies[slot];
  m_pMovies[slot] = movie;
  ++m_uGeneration[slot];
}

HRESULT CQelMovieManager::RegisterMovie(int slot, const char* path) {
  if (!IsSlot(slot) || !path || !IsPlayableMovie(path)) return E_FAIL;
  Store(slot, new CQelMovieManager_Movie(path));
  return 0;
}

HRESULT CQelMovieManager::QueryMovie(int slot, CString& path) {
  path = "";
  if (IsSlot(slot) && m_pMovies[slot]) path = m_pMovies[slot]->m_strPath;
  return 0;
}

HRESULT CQelMovieManager::RemoveMovie(int slot) {
  if (!IsSlot(slot)) return E_FAIL;
  Store(slot, nullptr);
  return 0;
}

void CQelMovieManager::RemoveAll() {
  for (int slot = 0; slot < kSlotNum; ++slot) Store(slot, nullptr);
}

unsigned CQelMovieManager::GetGeneration(int slot) const { return IsSlot(slot) ? m_uGeneration[slot].load() : 0; }
