/*
 * Keeps 25 owned movie entries, each holding a path, with a count per slot that changes on every
 * store. PrepareMovie opens a movie with a reader and checks its stream and size without touching
 * any slot; AdoptMovie then stores the entry, and RegisterMovie does both on the calling thread.
 * The reason for a refusal is kept per thread until TakeRefusal reads it.
 */
#include "QelMovieManager.h"

#include <utility>

#include "DShowMovieReader.h"
#include "QelMovieManager_Movie.h"
#include "win/workstop.h"

namespace {

// The refusal of the last movie prepared on this thread, for the program's log.
thread_local std::string t_refusal;

}  // namespace

CQelMovieManager::CQelMovieManager() = default;

CQelMovieManager::~CQelMovieManager() { RemoveAll(); }

// Every store bumps the slot's count, even emptying an already empty slot, so the movie layer
// reopens after any store.
void CQelMovieManager::Store(int slot, CQelMovieManager_Movie* movie) {
  delete m_pMovies[slot];
  m_pMovies[slot] = movie;
  ++m_uGeneration[slot];
}

HRESULT CQelMovieManager::PrepareMovie(const char* path, CDShowMovieReader& reader,
                                       std::unique_ptr<CQelMovieManager_Movie>& movie) {
  // The output and the refusal are cleared first, so neither survives from an earlier call.
  movie.reset();
  t_refusal.clear();
  if (!path) return E_FAIL;
  if (!reader.Init(path)) {
    // The reader only says whether it opened: a stop is sticky, so a failed open of stopped work
    // is the stop's.
    if (win::WorkStopped()) return E_ABORT;
    if (reader.HasNoVideo()) t_refusal = "the file holds no video stream the program can read";
    return E_FAIL;
  }
  const int width = reader.GetWidth(), height = reader.GetHeight();
  // 720 x 480 passes; 800 x 480 is refused with "800 x 480 is larger than the 720 x 480 a movie
  // layer takes".
  if (width > kMaxWidth || height > kMaxHeight) {
    t_refusal = std::to_string(width) + " x " + std::to_string(height) + " is larger than the " +
                std::to_string(kMaxWidth) + " x " + std::to_string(kMaxHeight) + " a movie layer takes";
    return E_FAIL;
  }
  movie = std::make_unique<CQelMovieManager_Movie>(path);
  return 0;
}

std::string CQelMovieManager::TakeRefusal() { return std::exchange(t_refusal, std::string()); }

HRESULT CQelMovieManager::AdoptMovie(int slot, std::unique_ptr<CQelMovieManager_Movie>& movie) {
  if (!IsSlot(slot) || !movie) return E_FAIL;
  Store(slot, movie.release());
  return 0;
}

HRESULT CQelMovieManager::RegisterMovie(int slot, const char* path) {
  if (!IsSlot(slot)) return E_FAIL;
  std::unique_ptr<CQelMovieManager_Movie> movie;
  {
    // The reader closes at the end of this block, before the slot changes.
    CDShowMovieReader reader;
    if (FAILED(PrepareMovie(path, reader, movie))) return E_FAIL;
  }
  return AdoptMovie(slot, movie);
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
  // All 25 slots are emptied and each count moves once.
  for (int slot = 0; slot < kSlotNum; ++slot) Store(slot, nullptr);
}

unsigned CQelMovieManager::GetGeneration(int slot) const { return IsSlot(slot) ? m_uGeneration[slot].load() : 0; }
