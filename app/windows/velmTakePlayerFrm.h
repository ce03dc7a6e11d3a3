// The take-player window below the output window: the take manager and the public controller
// side by side. Other windows reach the two panes only through it.
#pragma once

#include <QRect>
#include <QWidget>

class CArchive;
class CMainFrame;
class CPublicGuiView;
class CQelRenderEngine;
class CQelValueBase;
class CTakeManagerView;

class CvelmTakePlayerFrm : public QWidget {
 public:
  CvelmTakePlayerFrm();
  ~CvelmTakePlayerFrm() override;
  bool Create(const QRect& rect, QWidget* owner);

  CTakeManagerView* GetTakeManager() const { return m_pTakeManager; }
  CPublicGuiView* GetPublicGui() const { return m_pPublicGui; }

  // ---- the take manager
  // A take file was loaded: its name and sound track are shown.
  void OnTakeLoaded();
  void UpdateLamps();
  // Lamps and level meter; the time display too when elapsed >= 0.
  void UpdateTakeDisplay(CQelRenderEngine* engine, float elapsed);
  // The take state changed: the take manager's buttons and time follow.
  void OnTakeStateChanged(int state);
  void Record();
  void Stop();
  // Plays the take when it has events.
  void PlayIfAny();
  void OpenSoundTrackDialog();
  void UpdateScreenModeButton(int mode);
  int GetScreenModeButton() const;

  // ---- the public controller (its slots and tempo are the show's)
  void RefreshPublicValue(CQelValueBase* value);

 protected:
  // The window has no close box: it goes only with the program.
  void closeEvent(QCloseEvent* event) override;

 private:
  CMainFrame* m_pFrame = nullptr;
  CTakeManagerView* m_pTakeManager = nullptr;
  CPublicGuiView* m_pPublicGui = nullptr;
};

extern CvelmTakePlayerFrm* g_pTakePlayerFrm;
