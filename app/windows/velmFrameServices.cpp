/*
 * Reaches the engine and its door through the frame's output view, so a null frame or view gives
 * null.
 */
#include "velmFrameServices.h"

#include "velmScreenView.h"

CQelRenderEngine* velmEngineOf(const IvelmFrameServices* frame) {
  velmScreenView* view = velmScreenViewOf(frame);
  return view ? view->GetEngine() : nullptr;
}

velmEngineDoor* velmEngineDoorOf(const IvelmFrameServices* frame) {
  velmScreenView* view = velmScreenViewOf(frame);
  return view ? view->GetEngineDoor() : nullptr;
}
