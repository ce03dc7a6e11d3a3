// One Flash player: the hidden player control of one movie for one pos, with the movie's frame
// count and frame time and the mark the Flash layer sets while it shows the player.
#pragma once

#include <memory>

#include "DIBSurface.h"
#include "win/types.h"

class CShockwaveFlash;

class Cw52SWFRender {
 public:
  Cw52SWFRender(HWND ownerWindow, float frameTime);
  virtual ~Cw52SWFRender();
  Cw52SWFRender(const Cw52SWFRender&) = delete;
  Cw52SWFRender& operator=(const Cw52SWFRender&) = delete;

  // Creates the control and loads the movie, stopped and without its menu; true when the
  // player can tell the movie's frame count.
  virtual bool Load(const char* path);
  // The same with a movie another control has parsed already, shared rather than read again.
  bool LoadShared(const CShockwaveFlash& parsed);
  // The player's own operations are virtual so that a scripted player can stand in for it.
  virtual void GotoFrame(LONG frame);
  virtual void Forward();
  virtual void Stop();
  virtual void Rewind();
  virtual LONG CurrentFrame();
  virtual void SetVariable(const char* name, const char* value);
  // Paints the current frame into the bitmap behind dc (32 bits, or 16 bits in 5-5-5 or, with
  // 5-6-5 masks, 5-6-5); false, with the bitmap untouched, without a movie or for another depth.
  virtual bool Paint(DIBSurface* dc);

  HWND m_hOwnerWindow;
  std::unique_ptr<CShockwaveFlash> m_pControl;
  LONG m_lTotalFrames = 0;
  float m_fFrameTime;
  bool m_bInUse = false;

 private:
  bool MakeControl();
  // Stopped, without its menu, and the frame count read: true when the movie loaded.
  bool Ready();
};
