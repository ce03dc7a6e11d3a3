// The Flash players of the media set, by pos and slot, and the frame requests the Flash layer
// makes from the render thread. The players are driven on the main thread: queued requests are
// served by the idle pass, unless the render thread is set to paint its frames itself.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "DIBSurface.h"
#include "QelFlashManager_Request.h"
#include "mfc/cptrlist.h"
#include "w52SWFRender.h"
#include "win/types.h"

class CQelFlashManager {
 public:
  static constexpr int kPosCount = 2;
  static constexpr int kSlotCount = 25;

  CQelFlashManager();
  virtual ~CQelFlashManager();
  CQelFlashManager(const CQelFlashManager&) = delete;
  CQelFlashManager& operator=(const CQelFlashManager&) = delete;

  void SetOwnerWindow(HWND ownerWindow);
  HWND GetOwnerWindow() const { return m_hOwnerWindow; }
  void SetDoRenderThreadSendMessage(bool renderThreadPaints);
  bool IsDoRenderThreadSendMessage() const { return m_bDoRenderThreadSendMessage; }

  // Loads the movie for both pos; 0, or E_FAIL for an unreadable file, a movie below one frame
  // a second, a slot outside 0..24 or a player that cannot load it.
  LONG RegisterMovie(int slot, const char* path);
  LONG RegisterTextSWF(int slot, const char* path);
  // Both pos' players of one movie, made but in no table yet.
  struct Players {
    std::unique_ptr<Cw52SWFRender> pos[kPosCount];
  };
  // The movie read and parsed once and its players (under the owner window) loaded, on any
  // thread, touching no manager; 0, or E_FAIL (and no players) as the register calls, or
  // E_ABORT (and no players) when the thread's stop (win::WorkStopped) ends the parse.
  static LONG PrepareMovie(HWND ownerWindow, const char* path, Players& players);
  // Why the last PrepareMovie on this thread refused a movie it could read, in the log's words
  // (its size over the limit, a broken or cut-short body, ...); "" when it did not (a file that
  // does not open leaves its own reason). Reading it clears it.
  static std::string TakeRefusal();
  // Prepared players into a slot of the movie or the text table (the old ones deleted, their
  // queued requests dropped); E_FAIL for a slot outside 0..24 or no players, which are then
  // the caller's still.
  LONG AdoptMovie(int slot, Players& players);
  LONG AdoptTextSWF(int slot, Players& players);
  // out := the player, null for an empty or negative slot; always 0.
  LONG QueryMovie(int pos, int slot, Cw52SWFRender*& out);
  Cw52SWFRender* QueryTextSWF(int pos, int slot);
  // Empty the slot of both pos: its players are deleted, and requests queued for them dropped
  // (no longer pending, not done). E_FAIL for a slot outside 0..24.
  LONG RemoveMovie(int slot);
  LONG RemoveTextSWF(int slot);
  // Changes whenever the movie slot's players do (registered, removed): the Flash layer keeps a
  // player, and lets go of it without touching it once the count it took it at is no longer
  // the slot's. 0 for a slot outside 0..24.
  unsigned GetMovieGeneration(int slot) const;

  // Paints one frame at once on the calling thread (thumbnails), and leaves the player rewound.
  static void GotoRender(DIBSurface* dc, Cw52SWFRender* player, LONG frame);

  // step >= 0 rewinds to the first frame, -n advances n frames.
  void RequestFrameRender(CQelFlashManager_Request* request, LONG step);
  // Serves the queued requests, newest first; main thread.
  void OnIdle();
  // Whether frames wait for the idle pass (any thread may ask).
  bool HasRequests();
  void RemoveAll();

  // Turns of 1 ms the render thread waits for a running idle pass before it queues anyway.
  static constexpr int kBusyWaitLimit = 1000;

 private:
  using Table = Cw52SWFRender* [kPosCount][kSlotCount];
  using Generations = std::atomic<unsigned>[kSlotCount];
  LONG AdoptInto(Table& table, Generations& generations, int slot, Players& players);
  // The slot's players of both pos become these (null: none), the old ones deleted.
  void Store(Table& table, Generations& generations, int slot, Cw52SWFRender* const (&players)[kPosCount]);
  // Queued requests for the player leave the queue unserved.
  void DropRequestsFor(const Cw52SWFRender* player);
  // Whether the movie is compressed (signature "CWS"); false when the file does not open, whose
  // reason is then the thread's last open failure.
  static bool ReadCompression(const char* path, bool* compressed);
  static void Serve(CQelFlashManager_Request* request, LONG step, bool queued);

  HWND m_hOwnerWindow = nullptr;
  Cw52SWFRender* m_pMovie[kPosCount][kSlotCount] = {};
  Cw52SWFRender* m_pTextSWF[kPosCount][kSlotCount] = {};
  // Written by the UI thread with rendering held, read by the render thread.
  Generations m_uMovieGeneration = {};
  Generations m_uTextGeneration = {};
  CPtrList m_RequestList{10};
  std::atomic<bool> m_bDoRenderThreadSendMessage{false};
  std::atomic<bool> m_bBusy{false};
  // Guards only the list itself: appends from the render thread and the idle pass's taking of
  // the queued requests, never a paint.
  std::mutex m_RequestLock;
};
