/*
 * Wraps one player control. Both load calls build a fresh control, replacing any earlier one, then
 * stop it, hide its menu and read the frame count. The playback calls do nothing without a
 * control, and CurrentFrame then gives -1. Paint checks the bitmap behind dc and passes the player
 * its first row, width, row count, signed row step and depth.
 */
#include "w52SWFRender.h"

#include <new>

#include "swf/ShockwaveFlash.h"

Cw52SWFRender::Cw52SWFRender(HWND ownerWindow, float frameTime)
    : m_hOwnerWindow(ownerWindow), m_fFrameTime(frameTime) {}

Cw52SWFRender::~Cw52SWFRender() = default;

bool Cw52SWFRender::MakeControl() {
  m_pControl.reset();
  try {
    m_pControl = std::make_unique<CShockwaveFlash>();
  } catch (const std::bad_alloc&) {
    // Only allocation failure is caught here; the old control is already gone, so m_pControl stays
    // empty.
    return false;
  }
  return true;
}

bool Cw52SWFRender::Ready() {
  m_pControl->Stop();
  m_pControl->SetMenu(FALSE);
  m_lTotalFrames = m_pControl->GetTotalFrames();
  return m_lTotalFrames >= 0;
}

bool Cw52SWFRender::Load(const char* path) {
  if (!MakeControl()) return false;
  m_pControl->SetMovie(path);
  return Ready();
}

bool Cw52SWFRender::LoadShared(const CShockwaveFlash& parsed) {
  if (!MakeControl()) return false;
  m_pControl->ShareMovie(parsed);
  return Ready();
}

void Cw52SWFRender::GotoFrame(LONG frame) {
  if (m_pControl) m_pControl->GotoFrame(frame);
}

void Cw52SWFRender::Forward() {
  if (m_pControl) m_pControl->Forward();
}

void Cw52SWFRender::Stop() {
  if (m_pControl) m_pControl->Stop();
}

void Cw52SWFRender::Rewind() {
  if (m_pControl) m_pControl->Rewind();
}

LONG Cw52SWFRender::CurrentFrame() { return m_pControl ? m_pControl->CurrentFrame() : -1; }

void Cw52SWFRender::SetVariable(const char* name, const char* value) {
  if (m_pControl) m_pControl->SetVariable(name, value);
}

bool Cw52SWFRender::Paint(DIBSurface* dc) {
  if (!m_pControl || !dc || !dc->bits || dc->width <= 0 || dc->height == 0) return false;
  if (dc->bitCount != 32 && dc->bitCount != 16) return false;
  // The player wants the top row and the step down the picture; bottom-up bitmaps step back.
  const LONG pitch = dc->height > 0 ? -dc->pitch : dc->pitch;
  // A 16-bit bitmap counts as 5-6-5 only with exactly this green mask; any other 16-bit mask is
  // passed with the flag false.
  const bool r5g6b5 = dc->bitCount == 16 && dc->greenMask == 0x07E0;
  return m_pControl->Paint(dc->Row(0), dc->width, dc->AbsHeight(), pitch, dc->bitCount, r5g6b5);
}
