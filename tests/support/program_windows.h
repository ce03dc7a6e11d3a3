// The running program's windows, as its application object made them (null without one).
#pragma once

#include "MainFrame.h"
#include "velmApp.h"
#include "velmSceneSelectFrm.h"
#include "velmScreenView.h"
#include "velmTakePlayerFrm.h"

inline CMainFrame* TheMainFrame() { return velmGetApp() ? velmGetApp()->GetMainFrame() : nullptr; }
inline velmScreenView* TheScreenView() { return velmGetApp() ? velmGetApp()->GetScreenView() : nullptr; }
inline CvelmTakePlayerFrm* TheTakePlayer() { return velmGetApp() ? velmGetApp()->GetTakePlayer() : nullptr; }
inline CvelmSceneSelectFrm* TheSceneSelect() { return velmGetApp() ? velmGetApp()->GetSceneSelect() : nullptr; }
// The running engine's door: a test changes the engine, and reads what the frames write, under a
// hold on it, as the program does. Gives what the change or the look returns.
inline velmEngineDoor* TheDoor() { return TheScreenView() ? TheScreenView()->GetEngineDoor() : nullptr; }
template <typename Change>
auto UnderDoor(Change change) {
  velmEngineDoor::Hold hold(TheDoor(), "a test's change");
  return change();
}
