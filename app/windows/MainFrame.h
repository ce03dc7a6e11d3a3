// The control panel's main tool window: the menu bar, the four panes, the scene bank, the take,
// the sound-track player and the movie-export state; every menu command with its enabling rule,
// the save prompts, play mode, the idle tick that drives the take clock, the closing sequence,
// and the services through which the panes reach the engine.
#pragma once

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

#include "mfc/cstring.h"
#include "velmFrameServices.h"
#include "velmSceneSelectFrm.h"
#include "velmShow.h"
#include "velmTakePlayerFrm.h"
#include "win/types.h"

class CArchive;
class CDIBImage;
class CDShowMakeMovieByVFW32;
class CDShowRenderSound;
class CExportProgressDlg;
class CLayerSelectView;
class CMediaView;
class CPropertyScrollView;
class CQelALTShortCutBaseManager;
class CQelParameter;
class CQelValueBase;
class CSceneControlView;
class QAction;
class QMenu;
class QMenuBar;
class SceneBank;
class Take;
class TakeData;
class velmMovieExport;
class velmPictureWidget;
class velmScreenView;

class CMainFrame : public QWidget, public IvelmFrameServices {
 public:
  // Take states: the show's.
  enum : BYTE {
    kTakeIdle = velmShow::kTakeIdle,
    kTakeRecording = velmShow::kTakeRecording,
    kTakePlaying = velmShow::kTakePlaying,
    kTakeExporting = velmShow::kTakeExporting
  };
  static constexpr float kTakeLimitSeconds = velmShow::kTakeLimitSeconds;

  // The show the windows present (null: the running program's, or one of its own without it).
  explicit CMainFrame(velmShow* show = nullptr);
  ~CMainFrame() override;

  // Builds the menus and the panes and places the tool window at (640, 0)-(890, 740), not
  // shown yet. menuHeight: the system's menu height, which the close band follows.
  bool Create(int menuHeight = 19);

  // ---- panes and menus
  CLayerSelectView* GetLayerSelectView() const { return m_pLayerSelectView; }
  CPropertyScrollView* GetPropertyScrollView() const { return m_pPropertyScrollView; }
  CSceneControlView* GetSceneControlView() const { return m_pSceneControlView; }
  CMediaView* GetMediaView() const { return m_pMediaView; }
  QMenuBar* GetMenuBar() const { return m_pMenuBar; }
  // The popups of menu 130: "Scene" for the scene-select pane, "Media" for the media pane.
  QMenu* GetScenePopup() const { return m_pScenePopup; }
  QMenu* GetMediaPopup() const { return m_pMediaPopup; }
  // The menu action of a command id (menu bar or popup), or none.
  QAction* FindAction(UINT id) const;

  // ---- the windows around the frame, handed over by the application when it has made them
  QWidget* GetFrameWindow() override { return this; }
  velmScreenView* GetScreenView() const override { return m_pScreenView; }
  void SetScreenView(velmScreenView* view) { m_pScreenView = view; }
  CvelmTakePlayerFrm* GetTakePlayerFrm() const override { return m_pTakePlayer; }
  void SetTakePlayerFrm(CvelmTakePlayerFrm* player) { m_pTakePlayer = player; }
  CvelmSceneSelectFrm* GetSceneSelectFrm() const override { return m_pSceneSelect; }
  void SetSceneSelectFrm(CvelmSceneSelectFrm* frame) { m_pSceneSelect = frame; }

  // ---- services for the panes
  velmShow* GetShow() const { return m_pShow; }
  void SetCurrentLayer(CQelALTShortCutBaseManager* layer) { m_pShow->SetCurrentLayer(layer); }
  CQelALTShortCutBaseManager* GetCurrentLayer() const { return m_pShow->GetCurrentLayer(); }
  CQelValueBase* GetSelectedValue() const;
  velmPictureWidget* GetPreviewWindow() const;
  // The current layer's media group of category 0-7, or none.
  CQelParameter* QueryMediaGroup(int category) const;
  // Puts slot into the media value of category at the working pos; true when it changed.
  bool SetMediaSlot(int category, int slot);
  // The slot of pos 0 and of pos 1 (-1 in play mode); both -1 without the value.
  void GetMediaSlot(int category, int& slotPos0, int& slotPos1) const;
  void OnValueChanged(CQelValueBase* value);
  void OnLayerChanged(CQelALTShortCutBaseManager* layer);
  void ShowMediaFileName(const char* path, bool saved);
  void RefreshLayerPanes();
  // After take playback changed the output: the layer markers, values and lamps shown again.
  void ShowPlayedEvents();

  // ---- scenes and takes (MainFrame_Take.cpp)
  bool StoreScene(int slot);
  bool RecallScene(int slot, bool fromTake);
  void StartRecording();
  void StopTake();
  void PlayTake();
  bool LoadTakeFile(const char* path);
  bool StoreTakeFile(const char* path);
  bool LoadSoundTrack(const char* path);
  SceneBank* GetSceneBank() const { return m_pShow->GetSceneBank(); }
  Take* GetTake() const { return m_pShow->GetTake(); }
  TakeData* GetTakeData() const { return m_pShow->GetTakeData(); }
  CDShowRenderSound* GetSoundTrackPlayer() const { return m_pSoundTrack.get(); }

  // ---- movie export (MainFrame_Export.cpp), forwarded to the export object, whose frames the
  // output view drives on the render thread without the main frame
  HRESULT BeginMovieExport(const char* path);
  // One frame for time into the movie; false when it could not be written.
  bool WriteExportFrame(float time);
  // The take's events due at time; false once the take has ended or the export was cancelled.
  bool PlayExportTake(float time);
  // Closes the writer and hands the end to the UI thread.
  void EndMovieExport();
  CDIBImage* GetExportImage() const;
  // The export object (made on first use, once the output view is there).
  velmMovieExport* GetMovieExport();

  // ---- scene and media set files
  // The scene file of SCF_PATH at start; a failure empties the bank and says so.
  bool LoadSceneFile(const char* path);
  bool StoreSceneFile(const char* path);
  bool LoadMediaFile(const char* path);
  bool StoreMediaFile(const char* path);

  // ---- commands
  // Runs a command of the menus or the accelerators (the menus check the enabling rule first).
  void OnCommand(UINT id);
  // The enabling rule of a menu command in the current state.
  bool IsCommandEnabled(UINT id) const;
  void UpdateCommandStates();
  void OnApplyToScreen();
  void ApplyToScreen();
  void OnPlayMode();
  void OnClear();
  void OnScreenModeDialog();
  // Ctrl+R and Ctrl+Space through the take-player window.
  void OnTakeRecord();
  void OnTakeStopOrPlay();

  // ---- state
  BYTE GetTakeState() const { return m_pShow->GetTakeState(); }
  // The panes whose buttons depend on it follow the show's signal.
  void SetTakeState(BYTE state) { m_pShow->SetTakeState(state); }
  int GetTransitionType() const { return m_pShow->GetTransitionType(); }
  float GetTransitionTime() const { return m_pShow->GetTransitionTime(); }
  void SetTransition(int type, float time) { m_pShow->SetTransition(type, time); }
  // The render thread's time, which stamps take events and drives the take clock.
  double GetTime() const;
  // Tests drive the take clock with their own time (null: the render thread's).
  void SetTimeSource(std::function<double()> source) { m_timeSource = std::move(source); }

  // ---- the message loop
  void OnIdleTick();
  // The closing sequence; ends early (the program goes on) when a prompt is cancelled or a
  // store fails.
  void OnClose();
  // Asks for the closing sequence from the message loop.
  void PostClose();
  // A double-click in the band above the client area (the menu bar's free part).
  void OnCloseBandDoubleClick();
  void BeginModalState();
  void EndModalState();
  bool IsClosed() const { return m_bClosed; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateMenus(int menuHeight);
  void CreatePanes();
  void LayoutPanes();
  // The save prompt before what is in hand is replaced or closed: true when it may go (nothing
  // changed, No, or Yes and the store happened); false on Cancel or a store that did not happen
  // (its file dialog cancelled, the store failed), so that nothing is lost.
  bool StoredOrLetGo(bool changed, UINT textId, const char* caption, bool (CMainFrame::*store)());
  bool StoredBeforeTheTakeReplaces(bool scenes, bool media);
  std::string AskOpenPath(UINT id, const char* initial);
  std::string AskSavePath(UINT id, const char* initial);
  bool IsTakeChanged() const;
  bool IsSceneBankChanged() const;
  bool IsMediaSetChanged() const;
  CString GetMediaSetPath() const;
  void OnTakeOpen();
  bool OnTakeSave();
  bool OnTakeSaveAs();
  void OnSceneOpen();
  bool OnSceneSave();
  bool OnSceneSaveAs();
  void OnMediaOpen();
  bool OnMediaSave();
  bool OnMediaSaveAs();
  void OnSettings();
  void OnMovieExport();
  void OnAbout();
  void AddTakeValueEvent(CQelValueBase* value);
  void AddTakeLayerEvent(CQelALTShortCutBaseManager* layer);

  // menus: the menu bar (128) and the popups (130)
  QMenuBar* m_pMenuBar = nullptr;
  QMenu* m_pScenePopup = nullptr;
  QMenu* m_pMediaPopup = nullptr;
  QWidget* m_pClient = nullptr;
  CLayerSelectView* m_pLayerSelectView = nullptr;
  CPropertyScrollView* m_pPropertyScrollView = nullptr;
  CSceneControlView* m_pSceneControlView = nullptr;
  CMediaView* m_pMediaView = nullptr;
  velmScreenView* m_pScreenView = nullptr;
  // Cleared by Qt when the window goes, whoever deletes it.
  QPointer<CvelmTakePlayerFrm> m_pTakePlayer;
  QPointer<CvelmSceneSelectFrm> m_pSceneSelect;
  // Without a running program's show the frame keeps one of its own.
  std::unique_ptr<velmShow> m_pOwnShow;
  velmShow* m_pShow = nullptr;
  // The take's sound-track player; the take runs it once a file loaded.
  std::unique_ptr<CDShowRenderSound> m_pSoundTrack;
  // Made with the first export; it owns the writer and the export image.
  std::unique_ptr<velmMovieExport> m_pMovieExport;
  std::function<double()> m_timeSource;
  int m_iModalDepth = 0;
  bool m_bClosed = false;
  // Once the close questions are answered, the operator's clicks and keys are dropped.
  std::unique_ptr<QObject> m_pClosingInput;
};

extern CMainFrame* g_pMainFrame;
