// The movie slots 0-24 of media category 0: the paths of the movie files the movie layer plays.
// Slot numbers come from stored records: a slot outside 0..24 is refused, and queried gives
// nothing.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "mfc/cstring.h"
#include "win/types.h"

class CDShowMovieReader;
class CQelMovieManager_Movie;

class CQelMovieManager {
 public:
  static constexpr int kSlotNum = 25;
  // The largest frame the movie layer's work texture takes.
  static constexpr int kMaxWidth = 720;
  static constexpr int kMaxHeight = 480;

  CQelMovieManager();
  virtual ~CQelMovieManager();
  CQelMovieManager(const CQelMovieManager&) = delete;
  CQelMovieManager& operator=(const CQelMovieManager&) = delete;

  // Opens the movie once to check it: 0 and the path stored when it has video of at most
  // 720 x 480; E_FAIL, and the slot as it was, otherwise.
  HRESULT RegisterMovie(int slot, const char* path);
  // The check alone, on any thread, touching no slot: reader opens the movie and stays open for
  // the caller (its first frame makes the thumbnail); movie is the entry to adopt. E_FAIL, and
  // no entry, for a movie that does not open or is larger than 720 x 480; E_ABORT, and no entry,
  // when the thread's stop (win::WorkStopped) ends the open.
  static HRESULT PrepareMovie(const char* path, CDShowMovieReader& reader,
                              std::unique_ptr<CQelMovieManager_Movie>& movie);
  // Why the last PrepareMovie (or RegisterMovie) on this thread refused a movie it could read, in
  // the log's words: its size over the limit, or no video stream. "" when it did not (a file that
  // does not open or read leaves its own reason). Reading it clears it.
  static std::string TakeRefusal();
  // A prepared entry into the slot (the old one deleted); E_FAIL for a slot outside 0..24 or
  // no entry, which is then the caller's still.
  HRESULT AdoptMovie(int slot, std::unique_ptr<CQelMovieManager_Movie>& movie);
  // path := the slot's path, empty for an empty or unknown slot; always 0.
  HRESULT QueryMovie(int slot, CString& path);
  // Empties the slot; E_FAIL for a slot outside 0..24.
  HRESULT RemoveMovie(int slot);
  void RemoveAll();

  // Changes whenever the slot's movie does (registered, removed): the movie layer keeps a movie
  // open, and reopens it when the count it opened it at is no longer the slot's. 0 for a slot
  // outside 0..24.
  unsigned GetGeneration(int slot) const;

 private:
  static bool IsSlot(int slot) { return slot >= 0 && slot < kSlotNum; }
  void Store(int slot, CQelMovieManager_Movie* movie);

  CQelMovieManager_Movie* m_pMovies[kSlotNum] = {};
  // Written by the UI thread with rendering held, read by the render thread.
  std::atomic<unsigned> m_uGeneration[kSlotNum] = {};
};
