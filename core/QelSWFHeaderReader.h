// Reads the frame rate of a movie for the Flash manager.
#pragma once

#include "QelSWFRewriter.h"

class CQelSWFHeaderReader : public CQelSWFRewriter {
 public:
  // frameTime := 1 / integer part of the frame rate, and true; false (frameTime untouched) when
  // the file cannot be opened or read, or the movie plays below one frame a second.
  bool ReadFrameTime(const char* path, float& frameTime);
};
