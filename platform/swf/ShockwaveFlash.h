// Our own SWF player in the shape of the Flash control the Flash manager drives: load a movie,
// step, rewind, go to a frame, ask for the frame counts, set root variables and paint the current
// frame into a 32- or 16-bit canvas.
//
// The player never advances by itself: frames move only through Forward, GotoFrame and Rewind,
// called from one thread at a time. Frames are numbered from 0.
#pragma once

#include <memory>
#include <string>

#include "win/types.h"

class CShockwaveFlash {
 public:
  CShockwaveFlash();
  virtual ~CShockwaveFlash();
  CShockwaveFlash(const CShockwaveFlash&) = delete;
  CShockwaveFlash& operator=(const CShockwaveFlash&) = delete;

  // Loads the movie at path (FWS or CWS), replacing the one held. Whether it loaded is told by
  // GetTotalFrames: negative when it did not, and GetLoadError says why.
  void SetMovie(const char* path);
  // Shows the movie that loaded holds without reading the file again: the parsed movie is
  // shared, while each control keeps its own frame, variables and painting. Without a movie
  // there, none here either.
  void ShareMovie(const CShockwaveFlash& loaded);
  // Movies read and parsed from files so far in this process (each SetMovie is one), so a test
  // can see how often a file was parsed.
  static long MoviesParsed();
  std::string GetMovie() const;
  const std::string& GetLoadError() const;

  LONG GetTotalFrames() const;
  LONG CurrentFrame() const;
  void GotoFrame(LONG frame);
  void Forward();
  void Rewind();
  // The control's play state: this player only moves when told, so stopping changes nothing.
  void Stop();
  void SetMenu(BOOL menu);
  // A root variable; text fields bound to the name show the value (UTF-8).
  void SetVariable(const char* name, const char* value);
  std::string GetVariable(const char* name) const;

  float GetFrameRate() const;          // frames a second, 0 without a movie
  COLORREF GetBackgroundColor() const;  // RGB(r, g, b) of the movie's background

  // Paints the current frame scaled to the canvas keeping the movie's proportions (the space
  // left over shows the background), as the control paints its window.
  // pixels points at the top row; pitch is the byte step to the next row below, negative for
  // bottom-up bitmaps. bitsPerPixel is 32 (X8R8G8B8, alpha set to 0xFF) or 16 (X1R5G5B5, or
  // R5G6B5 when r5g6b5 is set). False, with the canvas untouched, without a movie or for an
  // unusable canvas.
  bool Paint(void* pixels, LONG width, LONG height, LONG pitch, int bitsPerPixel, bool r5g6b5 = false);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_p;
};
