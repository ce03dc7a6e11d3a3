// The take manager: the left half of the take-player window, with the record, stop and play
// buttons, the take time, the titles of the take and its sound track and the lamps.
#pragma once

#include <QFont>
#include <QString>

#include "SkinSprite.h"
#include "velmSkinPane.h"
#include "win/types.h"
#include "velmFrameServices.h"

class CQelRenderEngine;
class CSkinButton;

class CTakeManagerView : public velmSkinPane {
 public:
  // Control ids.
  enum {
    kScreenModeId = 1078,
    kSceneWindowId = 1041,
    kToolWindowId = 1042,
    kRecordId = 1002,
    kStopId = 1004,
    kPlayId = 1003,
    kLoopId = 1079,
    kOpenTakeId = 1037,
    kSoundTrackId = 1001,
  };
  // The level is cut into segments of this size; the meter lights at most nine of its ten.
  static constexpr int kLevelStep = 6553;
  static constexpr int kSegments = 10;

  // frame: what the pane asks of the main frame (none for a pane made alone).
  explicit CTakeManagerView(QWidget* parent, IvelmFrameServices* frame = nullptr);
  IvelmFrameServices* GetFrame() const { return m_pFrame; }

  // Builds and places the buttons and shows the current take.
  void CreateButtons();
  // A take was made or loaded.
  void OnTakeChanged();
  // The take time in seconds; a negative time leaves the display alone.
  void SetTime(float seconds);
  void UpdateMeters(CQelRenderEngine* engine);
  // The meters from their readings: the sound level, transition running, beat accent.
  void ShowMeters(WORD level, bool transition, bool accent);
  // The sound and mouse lamps from the engine's action status.
  void UpdateActionLamps();
  void ShowActionStatus(BYTE status);
  // The take state changed, whoever changed it: the buttons follow, and a stop shows 0.
  void OnTakeStateChanged(int state);
  void OnRecord();
  void OnPlay();
  void OnStop();
  // The sound-track dialog on the current take; after OK its sound file goes to the player.
  void OnSoundTrack();
  void OnLoop();
  void OnOpenTake();
  void OnScreenMode();
  void UpdateScreenModeButton(int mode);
  int GetScreenModeButton() const { return m_iScreenMode; }

  CSkinButton* GetButton(int id) const;
  int GetShownTime() const { return m_iTime; }
  int GetShownSegments() const { return m_iSegments; }
  bool IsTransitionLit() const { return m_bTransition; }
  bool IsAccentLit() const { return m_bAccent; }
  bool IsSoundLit() const { return m_bSound; }
  bool IsMouseLit() const { return m_bMouse; }
  const QString& GetTakeTitle() const { return m_strTakeTitle; }
  const QString& GetSoundTitle() const { return m_strSoundTitle; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  IvelmFrameServices* m_pFrame = nullptr;
  // The buttons' enabling for the main frame's take state.
  void ShowTakeState();
  void ShowTitles();
  void LoadSoundTrack();
  void DrawDigits(QPainter& painter, int value, int x) const;

  CSkinButton* m_pScreenMode = nullptr;
  CSkinButton* m_pSceneWindow = nullptr;
  CSkinButton* m_pToolWindow = nullptr;
  CSkinButton* m_pRecord = nullptr;
  CSkinButton* m_pStop = nullptr;
  CSkinButton* m_pPlay = nullptr;
  CSkinButton* m_pLoop = nullptr;
  CSkinButton* m_pOpenTake = nullptr;
  CSkinButton* m_pSoundTrack = nullptr;
  CSkinSprite m_soundLamp;
  CSkinSprite m_mouseLamp;
  int m_iScreenMode = 0;
  int m_iTime = 0;
  int m_iSegments = 0;
  bool m_bTransition = false;
  bool m_bAccent = false;
  bool m_bSound = false;
  bool m_bMouse = false;
  QString m_strTakeTitle;
  QString m_strSoundTitle;
  QFont m_titleFont;
};
