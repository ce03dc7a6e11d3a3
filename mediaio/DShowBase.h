// CDShowBase: one filter graph with its control and event interfaces; the base of the camera
// and the movie-to-texture classes.
#pragma once

#include "dshow/dshow.h"
#include "mfc/cptrlist.h"

enum PLAYSTATE { Stopped = 0, Paused = 1, Running = 2 };

class CDShowBase {
 public:
  CDShowBase();
  virtual ~CDShowBase();
  CDShowBase(const CDShowBase&) = delete;
  CDShowBase& operator=(const CDShowBase&) = delete;

  // Graph events are announced to the receive window with this message (WM_APP + 0x320).
  static constexpr LONG kGraphNotifyMessage = 0x8320;

  virtual HRESULT CreateInterfaces();
  virtual void FreeInterfaces();
  virtual HRESULT ChangeMediaControlState(PLAYSTATE state);

  void SetRecieveWindow(HWND window) { m_hRecieveWindow = window; }
  IFilterGraph* GetFilterGraph() const { return m_pFilterGraph; }
  IGraphBuilder* GetGraphBuilder() const { return m_pGraphBuilder; }
  IBaseFilter* GetCurrentSourceFilter() const { return m_pCurrentSourceFilter; }
  IMediaEventEx* GetMediaEvent() const { return m_pMediaEvent; }
  PLAYSTATE GetCurrentStatus() const { return m_PlayState; }
  HRESULT HandleGraphEvent();
  // The state change of ChangeMediaControlState on any control and remembered state.
  static HRESULT ChangeControlState(IMediaControl* control, PLAYSTATE& current, PLAYSTATE wanted);

 protected:
  HRESULT RegisterAllFilter();
  HRESULT RemoveAllFilter();

  IFilterGraph* m_pFilterGraph = nullptr;
  IGraphBuilder* m_pGraphBuilder = nullptr;
  IMediaControl* m_pMediaControl = nullptr;
  IMediaEventEx* m_pMediaEvent = nullptr;
  IBaseFilter* m_pCurrentSourceFilter = nullptr;
  HWND m_hRecieveWindow = nullptr;
  CPtrList* m_pFilterList;
  PLAYSTATE m_PlayState = Stopped;
};
