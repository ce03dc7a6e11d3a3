// A frame request of the Flash layer: which player to step, the canvas that receives the frame
// and what happened to it. The layer owns the record; the Flash manager only queues its address.
//
// The render thread writes the request and the main thread serves it, so the fields both touch
// are atomic, and the canvas is painted and copied only under the request's canvas lock: a
// picture copied while it is painted would be torn.
#pragma once

#include <atomic>
#include <mutex>

#include "win/types.h"

class Cw52SWFRender;
class CDIBCanvas;

class CQelFlashManager_Request {
 public:
  CQelFlashManager_Request() = default;
  CQelFlashManager_Request(const CQelFlashManager_Request&) = delete;
  CQelFlashManager_Request& operator=(const CQelFlashManager_Request&) = delete;

  std::atomic<Cw52SWFRender*> m_pPlayer{nullptr};
  CDIBCanvas* m_pCanvas = nullptr;
  // 0 or more rewinds to frame 0; -n advances n frames.
  std::atomic<LONG> m_lStep{0};
  std::atomic<LONG> m_lCurrentFrame{0};
  std::atomic<bool> m_bPending{false};
  std::atomic<bool> m_bDone{false};
  std::mutex m_CanvasLock;
};
