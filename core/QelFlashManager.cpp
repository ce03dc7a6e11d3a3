#include "QelFlashManager.h"

#include <unistd.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "DIBCanvas.h"
#include "QelSWFHeaderReader.h"
#include "swf/ShockwaveFlash.h"
#include "win/inputfile.h"
#include "win/timer.h"
#include "win/workstop.h"

namespace {

// The refusal of the last movie prepared on this thread, for the program's log.
thread_local std::string t_refusal;

}  // namespace

CQelFlashManager::CQelFlashManager() = default;

CQelFlashManager::~CQelFlashManager() { RemoveAll(); }

void CQelFlashManager::SetOwnerWindow(HWND ownerWindow) { m_hOwnerWindow = ownerWindow; }

void CQelFlashManager::SetDoRenderThreadSendMessage(bool renderThreadPaints) {
  m_bDoRenderThreadSendMessage = renderThreadPaints;
}

bool CQelFlashManager::ReadCompression(const char* path, bool* compressed) {
  *compressed = false;
  win::InputFile file;
  if (file.Open(path) != 0) return false;
  char signature[3] = {};
  const ssize_t got = ::pread(file.Handle(), signature, 3, 0);
  *compressed = got == 3 && signature[0] == 'C' && signature[1] == 'W' && signature[2] == 'S';
  return true;
}

LONG CQelFlashManager::PrepareMovie(HWND ownerWindow, const char* path, Players& players) {
  players = Players{};
  t_refusal.clear();
  if (!path) return E_FAIL;
  float frameTime = 1.0f / 24.0f;
  // A file that does not open is refused here, with the reason of this one open.
  bool compressed = false;
  if (!ReadCompression(path, &compressed)) return E_FAIL;
  if (!compressed) {
    CQelSWFHeaderReader reader;
    if (!reader.ReadFrameTime(path, frameTime)) return E_FAIL;
  }
  // The movie is read and parsed once here; the players of both pos share it.
  CShockwaveFlash parsed;
  parsed.SetMovie(path);
  // The parse gives up when the thread's stop is asked for; a stop is sticky, so a parse that
  // failed in stopped work is the stop's, and no player is made for it.
  if (parsed.GetTotalFrames() < 0 && win::WorkStopped()) return E_ABORT;
  if (parsed.GetTotalFrames() < 0) {
    // The player names the file before its reason; the log names it on its own.
    t_refusal = parsed.GetLoadError();
    const std::string named = std::string(path) + ": ";
    if (t_refusal.starts_with(named)) t_refusal.erase(0, named.size());
  }
  if (compressed) {
    // A compressed movie's header lies inside the compressed body, so the parsed movie tells it.
    const int whole = static_cast<int>(parsed.GetFrameRate());
    if (parsed.GetTotalFrames() < 0 || whole < 1) return E_FAIL;
    frameTime = 1.0f / static_cast<float>(whole);
  }
  Players loaded;
  for (std::unique_ptr<Cw52SWFRender>& player : loaded.pos) {
    player.reset(new (std::nothrow) Cw52SWFRender(ownerWindow, frameTime));
    if (!player || !player->LoadShared(parsed)) return E_FAIL;
  }
  players = std::move(loaded);
  return 0;
}

std::string CQelFlashManager::TakeRefusal() { return std::exchange(t_refusal, std::string()); }

LONG CQelFlashManager::AdoptInto(Table& table, Generations& generations, int slot, Players& players) {
  if (slot < 0 || slot >= kSlotCount) return E_FAIL;
  for (const std::unique_ptr<Cw52SWFRender>& player : players.pos)
    if (!player) return E_FAIL;
  Cw52SWFRender* adopted[kPosCount] = {};
  for (int pos = 0; pos < kPosCount; ++pos) adopted[pos] = players.pos[pos].release();
  Store(table, generations, slot, adopted);
  return 0;
}

LONG CQelFlashManager::AdoptMovie(int slot, Players& players) {
  return AdoptInto(m_pMovie, m_uMovieGeneration, slot, players);
}

LONG CQelFlashManager::AdoptTextSWF(int slot, Players& players) {
  return AdoptInto(m_pTextSWF, m_uTextGeneration, slot, players);
}

void CQelFlashManager::Store(Table& table, Generations& generations, int slot,
                             Cw52SWFRender* const (&players)[kPosCount]) {
  for (int pos = 0; pos < kPosCount; ++pos) {
    if (Cw52SWFRender* old = table[pos][slot]) {
      DropRequestsFor(old);
      delete old;
    }
    table[pos][slot] = players[pos];
  }
  ++generations[slot];
}

void CQelFlashManager::DropRequestsFor(const Cw52SWFRender* player) {
  std::lock_guard<std::mutex> lock(m_RequestLock);
  for (POSITION p = m_RequestList.GetHeadPosition(); p;) {
    const POSITION at = p;
    auto* request = static_cast<CQelFlashManager_Request*>(m_RequestList.GetNext(p));
    if (request->m_pPlayer != player) continue;
    request->m_bPending = false;
    m_RequestList.RemoveAt(at);
  }
}

LONG CQelFlashManager::RegisterMovie(int slot, const char* path) {
  // Both players load before either goes in: a movie that fails leaves the slot as it was.
  Players players;
  if (slot < 0 || slot >= kSlotCount || PrepareMovie(m_hOwnerWindow, path, players) != 0) return E_FAIL;
  return AdoptMovie(slot, players);
}

LONG CQelFlashManager::RegisterTextSWF(int slot, const char* path) {
  Players players;
  if (slot < 0 || slot >= kSlotCount || PrepareMovie(m_hOwnerWindow, path, players) != 0) return E_FAIL;
  return AdoptTextSWF(slot, players);
}

LONG CQelFlashManager::RemoveMovie(int slot) {
  if (slot < 0 || slot >= kSlotCount) return E_FAIL;
  Store(m_pMovie, m_uMovieGeneration, slot, {});
  return 0;
}

LONG CQelFlashManager::RemoveTextSWF(int slot) {
  if (slot < 0 || slot >= kSlotCount) return E_FAIL;
  Store(m_pTextSWF, m_uTextGeneration, slot, {});
  return 0;
}

unsigned CQelFlashManager::GetMovieGeneration(int slot) const {
  return slot >= 0 && slot < kSlotCount ? m_uMovieGeneration[slot].load() : 0;
}

LONG CQelFlashManager::QueryMovie(int pos, int slot, Cw52SWFRender*& out) {
  out = nullptr;
  if (pos >= 0 && pos < kPosCount && slot >= 0 && slot < kSlotCount) out = m_pMovie[pos][slot];
  return 0;
}

Cw52SWFRender* CQelFlashManager::QueryTextSWF(int pos, int slot) {
  if (pos < 0 || pos >= kPosCount || slot < 0 || slot >= kSlotCount) return nullptr;
  return m_pTextSWF[pos][slot];
}

void CQelFlashManager::GotoRender(DIBSurface* dc, Cw52SWFRender* player, LONG frame) {
  if (!player) return;
  player->SetVariable("statement", "Sample");
  player->GotoFrame(frame);
  if (dc) player->Paint(dc);
  player->Stop();
  player->Rewind();
  player->SetVariable("statement", " ");
}

void CQelFlashManager::Serve(CQelFlashManager_Request* request, LONG step, bool queued) {
  Cw52SWFRender* player = request->m_pPlayer;
  if (step < 0) {
    for (LONG i = step; i < 0; ++i) player->Forward();
    request->m_lCurrentFrame = player->CurrentFrame();
  } else if (queued) {
    request->m_lCurrentFrame = 0;
    player->GotoFrame(0);
  } else {
    player->GotoFrame(0);
    request->m_lCurrentFrame = player->CurrentFrame();
  }
  if (CDIBCanvas* canvas = request->m_pCanvas) {
    std::lock_guard<std::mutex> lock(request->m_CanvasLock);
    if (DIBSurface* dc = canvas->GetDC()) player->Paint(dc);
    canvas->ReleaseDC();
  }
}

void CQelFlashManager::RequestFrameRender(CQelFlashManager_Request* request, LONG step) {
  if (!request) return;
  if (m_bDoRenderThreadSendMessage) {
    if (request->m_pPlayer) Serve(request, step, false);
    return;
  }
  // The queued rewind will be served; asking again changes nothing.
  if (request->m_bPending && request->m_lStep >= 0) return;

  // Keep out of a running idle pass, but never stall the render thread for more than about a
  // second: the list is guarded, so queuing after the wait is safe, and the idle pass only
  // serves what was queued when it began.
  for (int turns = 0; m_bBusy;) {
    Sleep(1);
    if (++turns > kBusyWaitLimit) break;
  }

  // The step is in place before the request shows as pending.
  request->m_lStep = step;
  if (step >= 0) request->m_bDone = false;
  request->m_bPending = true;
  std::lock_guard<std::mutex> lock(m_RequestLock);
  m_RequestList.AddTail(request);
}

bool CQelFlashManager::HasRequests() {
  std::lock_guard<std::mutex> lock(m_RequestLock);
  return !m_RequestList.IsEmpty();
}

void CQelFlashManager::OnIdle() {
  m_bBusy = true;
  std::vector<CQelFlashManager_Request*> queued;
  {
    std::lock_guard<std::mutex> lock(m_RequestLock);
    if (!m_RequestList.IsEmpty()) {
      queued.reserve(static_cast<size_t>(m_RequestList.GetCount()));
      for (POSITION p = m_RequestList.GetHeadPosition(); p;)
        queued.push_back(static_cast<CQelFlashManager_Request*>(m_RequestList.GetNext(p)));
      m_RequestList.RemoveAll();
    }
  }
  // Newest first: a request queued twice is served once, with its newest step.
  for (auto it = queued.rbegin(); it != queued.rend(); ++it) {
    CQelFlashManager_Request* request = *it;
    if (!request->m_bPending) continue;
    if (request->m_pPlayer) {
      Serve(request, request->m_lStep, true);
      request->m_bDone = true;
    }
    request->m_bPending = false;
  }
  m_bBusy = false;
}

void CQelFlashManager::RemoveAll() {
  {
    std::lock_guard<std::mutex> lock(m_RequestLock);
    m_RequestList.RemoveAll();
  }
  for (int slot = 0; slot < kSlotCount; ++slot) {
    Store(m_pMovie, m_uMovieGeneration, slot, {});
    Store(m_pTextSWF, m_uTextGeneration, slot, {});
  }
}
