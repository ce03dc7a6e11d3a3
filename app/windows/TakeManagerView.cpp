/*
 * Builds the take manager's nine skin buttons and connects them to handlers that drive the take
 * through the frame services. It paints the take and sound titles, a minutes-seconds-hundredths
 * readout, a ten-segment level meter and four lamps over the skin. What is shown is cached in
 * members, and each setter repaints only its own area and only when a value changed, so callers
 * can feed it often. Button enabling follows the frame's take state through ShowTakeState, which
 * the handlers and OnTakeStateChanged call after acting. With no frame the state reads as idle and
 * there is no take, so play stays disabled.
 */
#include "TakeManagerView.h"

#include <QPaintEvent>
#include <QPainter>

#include "MainFrame.h"
#include "QelRenderEngine.h"
#include "SkinButton.h"
#include "TakeData.h"
#include "velmCommandIds.h"
#include "velmDialogs.h"
#include "velmPaneText.h"
#include "velmSceneSelectFrm.h"
#include "velmScreenView.h"
#include "velmSkin.h"

namespace {

// Minutes, seconds and hundredths, on one line.
constexpr QPoint kDigitsAt[3] = {
    {skin::kTmMinutesX, skin::kTmDigitsY}, {skin::kTmSecondsX, skin::kTmDigitsY}, {skin::kTmHundredthsX, skin::kTmDigitsY}};
// Spans both the sound and the mouse lamp, so one update covers them.
constexpr QRect kLampArea(skin::kTmSoundLamp.x, skin::kTmMouseLamp.y, 42, 17);
constexpr QRect kDigitArea(skin::kTmMinutesX, skin::kTmDigitsY, 56, 9);
constexpr QRect kMeterArea(skin::kTmMeterX, skin::kTmMeterY, 59, 6);
constexpr QRect kTransitionLamp = velmSkin::Rect(skin::kTmTransitionLamp);
constexpr QRect kAccentLamp = velmSkin::Rect(skin::kTmAccentLamp);
constexpr QRect kTakeTitleRect = velmSkin::Rect(skin::kTmTakeTitle);
constexpr QRect kSoundTitleRect = velmSkin::Rect(skin::kTmSoundTitle);
// Lit pieces: level segments 1-6 and the transition lamp, segments 7-9 and the accent lamp.
constexpr QPoint kLitLow = velmSkin::Origin(skin::kSegmentLow);
constexpr QPoint kLitHigh = velmSkin::Origin(skin::kSegmentHigh);

TakeData* CurrentTake(const IvelmFrameServices* frame) { return frame ? frame->GetTakeData() : nullptr; }

// With no frame the state reads as idle.
BYTE TakeState(const IvelmFrameServices* frame) {
  return frame ? frame->GetTakeState() : static_cast<BYTE>(CMainFrame::kTakeIdle);
}

// An unlit piece is filled black instead of drawn from the skin.
void DrawLit(QPainter& painter, const QRect& at, bool lit, QPoint piece) {
  if (lit)
    velmSkin::Draw(painter, at, piece.x(), piece.y());
  else
    painter.fillRect(at, Qt::black);
}

}  // namespace

CTakeManagerView::CTakeManagerView(QWidget* parent, IvelmFrameServices* frame)
    : velmSkinPane(parent, "takemanager", velmSkin::Origin(skin::kTakeManager)) {
  m_pFrame = frame;
  m_titleFont = velmPanelFont(10);
  velmPanelFont(13);
  CreateButtons();
}

void CTakeManagerView::CreateButtons() {
  auto button = [this](int id, CSkinButton::Kind kind, const skin::Box& place, const skin::Strip& cells) {
    auto* b = new CSkinButton(this, kind, id);
    b->setGeometry(velmSkin::Rect(place));
    b->SetSkin(velmSkin::Origin(cells), velmSkin::Size(place));
    return b;
  };
  m_pScreenMode = button(kScreenModeId, CSkinButton::Push, skin::kTmScreen,
                         m_iScreenMode == 0 ? skin::kScreenModeWindow : skin::kScreenModeFull);
  m_pSceneWindow = button(kSceneWindowId, CSkinButton::Push, skin::kTmScenes, skin::kSceneWindowToggle);
  m_pToolWindow = button(kToolWindowId, CSkinButton::Push, skin::kTmTool, skin::kToolWindowToggle);
  m_pRecord = button(kRecordId, CSkinButton::Push, skin::kTmRecord, skin::kRecord);
  m_pStop = button(kStopId, CSkinButton::Push, skin::kTmStop, skin::kStop);
  m_pPlay = button(kPlayId, CSkinButton::Push, skin::kTmPlay, skin::kPlay);
  // The only check button; OnLoop swaps its cells to show the state.
  m_pLoop = button(kLoopId, CSkinButton::Check, skin::kTmLoop, skin::kLoopOff);
  m_pOpenTake = button(kOpenTakeId, CSkinButton::Push, skin::kTmOpen, skin::kOpenFile);
  m_pSoundTrack = button(kSoundTrackId, CSkinButton::Push, skin::kTmSound, skin::kOpenFile);
  // Stop starts disabled; ShowTakeState enables it whenever the state is not idle.
  m_pStop->setEnabled(false);

  connect(m_pScreenMode, &CSkinButton::Command, this, [this] { OnScreenMode(); });
  connect(m_pSceneWindow, &CSkinButton::Command, this, [this] {
    // Each toggles the window's visibility, and nothing happens if the window is absent.
    if (CvelmSceneSelectFrm* scenes = velmSceneSelectOf(m_pFrame)) scenes->setVisible(!scenes->isVisible());
  });
  connect(m_pToolWindow, &CSkinButton::Command, this, [this] {
    if (QWidget* frame = m_pFrame ? m_pFrame->GetFrameWindow() : nullptr) frame->setVisible(!frame->isVisible());
  });
  connect(m_pRecord, &CSkinButton::Command, this, [this] { OnRecord(); });
  connect(m_pStop, &CSkinButton::Command, this, [this] { OnStop(); });
  connect(m_pPlay, &CSkinButton::Command, this, [this] { OnPlay(); });
  connect(m_pLoop, &CSkinButton::Command, this, [this] { OnLoop(); });
  connect(m_pOpenTake, &CSkinButton::Command, this, [this] { OnOpenTake(); });
  connect(m_pSoundTrack, &CSkinButton::Command, this, [this] { OnSoundTrack(); });

  ShowTitles();
  LoadSoundTrack();
  const TakeData* take = CurrentTake(m_pFrame);
  // Play needs a take with at least one event.
  m_pPlay->setEnabled(take && take->GetEventCount() > 0);
  m_soundLamp.Create(velmSkin::Rect(skin::kSoundLamp), velmSkin::kKeyColour);
  m_mouseLamp.Create(velmSkin::Rect(skin::kMouseLamp), velmSkin::kKeyColour);
}

CSkinButton* CTakeManagerView::GetButton(int id) const {
  // Returns the first of the nine buttons with this control id, or nullptr.
  for (CSkinButton* b : {m_pScreenMode, m_pSceneWindow, m_pToolWindow, m_pRecord, m_pStop, m_pPlay, m_pLoop,
                         m_pOpenTake, m_pSoundTrack})
    if (b && b->GetDlgCtrlID() == id) return b;
  return nullptr;
}

void CTakeManagerView::ShowTakeState() {
  const bool idle = TakeState(m_pFrame) == CMainFrame::kTakeIdle;
  const TakeData* take = CurrentTake(m_pFrame);
  m_pStop->setEnabled(!idle);
  // Recording starts only from rest: a take that plays is stopped first.
  m_pRecord->setEnabled(idle);
  // Play also needs recorded events, as in CreateButtons.
  m_pPlay->setEnabled(idle && take && take->GetEventCount() > 0);
  m_pOpenTake->setEnabled(idle);
  m_pSoundTrack->setEnabled(idle);
}

void CTakeManagerView::OnTakeStateChanged(int state) {
  ShowTakeState();
  // Only the idle state resets the readout; other states keep the time shown.
  if (state == CMainFrame::kTakeIdle) SetTime(0.0f);
}

void CTakeManagerView::OnRecord() {
  // The checks repeat the buttons' enabling, so calls that bypass the buttons obey the same rule.
  if (!m_pFrame || TakeState(m_pFrame) != CMainFrame::kTakeIdle) return;
  m_pFrame->StartRecording();
  ShowTakeState();
}

void CTakeManagerView::OnPlay() {
  const TakeData* take = CurrentTake(m_pFrame);
  if (!take || take->GetEventCount() == 0 || TakeState(m_pFrame) != CMainFrame::kTakeIdle) return;
  m_pFrame->PlayTake();
  ShowTakeState();
}

void CTakeManagerView::OnStop() {
  if (m_pFrame) m_pFrame->StopTake();
  ShowTakeState();
  // Stop resets the readout to 0 without waiting for the state change.
  SetTime(0.0f);
  if (CvelmSceneSelectFrm* scenes = velmSceneSelectOf(m_pFrame)) scenes->Refresh();
}

void CTakeManagerView::OnOpenTake() {
  if (m_pFrame && TakeState(m_pFrame) == CMainFrame::kTakeIdle) m_pFrame->OnCommand(ID_TAKE_OPEN);
}

void CTakeManagerView::OnSoundTrack() {
  TakeData* take = CurrentTake(m_pFrame);
  // A cancelled dialog or no take changes nothing.
  if (!take || !velmRunSoundTrackDialog(this, take)) return;
  ShowTitles();
  LoadSoundTrack();
}

void CTakeManagerView::OnLoop() {
  // Read after the click has toggled the check; with no take only the button's cells change.
  const bool loop = m_pLoop->GetCheck() != 0;
  if (TakeData* take = CurrentTake(m_pFrame)) take->SetLoop(loop);
  const skin::Strip& cells = loop ? skin::kLoopOn : skin::kLoopOff;
  m_pLoop->SetSkin(velmSkin::Origin(cells), velmSkin::Size(cells));
  m_pLoop->repaint();
}

void CTakeManagerView::OnScreenMode() {
  velmScreenView* view = velmScreenViewOf(m_pFrame);
  // With no screen view or in mode 0 the frame's screen-mode command runs; otherwise the view goes
  // straight back to mode 0, so the button toggles.
  if (!view || view->GetScreenMode() == 0) {
    if (m_pFrame) m_pFrame->OnCommand(ID_SCREEN_MODE);
  } else {
    view->SetScreenMode(0);
  }
}

void CTakeManagerView::UpdateScreenModeButton(int mode) {
  // Stored for the button's cells and GetScreenModeButton; CreateButtons reads it too.
  m_iScreenMode = mode;
  const skin::Strip& cells = mode == 0 ? skin::kScreenModeWindow : skin::kScreenModeFull;
  m_pScreenMode->SetSkin(velmSkin::Origin(cells), velmSkin::Size(cells));
}

void CTakeManagerView::OnTakeChanged() {
  // A new take starts the readout at 0.
  m_iTime = 0;
  update(kDigitArea);
  const TakeData* take = CurrentTake(m_pFrame);
  CvelmSceneSelectFrm* scenes = velmSceneSelectOf(m_pFrame);
  // A take flagged kWithScenes clears the scene window's file name.
  if (take && (take->GetFlags() & TakeData::kWithScenes) && scenes) scenes->ClearFileName();
  ShowTitles();
  LoadSoundTrack();
  ShowTakeState();
}

void CTakeManagerView::ShowTitles() {
  const TakeData* take = CurrentTake(m_pFrame);
  // No take gives empty titles, which paintEvent skips.
  m_strTakeTitle = take ? velmFileTitle(take->GetPath()) : QString();
  m_strSoundTitle = take ? velmFileTitle(take->GetSoundFilePath()) : QString();
  update(kTakeTitleRect);
  update(kSoundTitleRect);
}

void CTakeManagerView::LoadSoundTrack() {
  const TakeData* take = CurrentTake(m_pFrame);
  if (!take || !m_pFrame) return;
  const CString path = take->GetSoundFilePath();
  // An empty sound path loads nothing.
  if (!path.IsEmpty()) m_pFrame->LoadSoundTrack(path);
}

void CTakeManagerView::SetTime(float seconds) {
  if (seconds < 0.0f) return;
  // The time is kept in whole hundredths, truncated: 12.347 s becomes 1234. An equal value skips
  // the repaint.
  const int t = static_cast<int>(seconds * 100.0f);
  if (t == m_iTime) return;
  m_iTime = t;
  update(kDigitArea);
}

void CTakeManagerView::UpdateMeters(CQelRenderEngine* engine) {
  if (!engine) return;
  ShowMeters(engine->GetSoundCurrentLevel(), engine->IsTransitioning(), engine->IsAccent());
}

void CTakeManagerView::ShowMeters(WORD level, bool transition, bool accent) {
  // The level is divided into steps of kLevelStep and capped at kSegments - 1: 40000 gives 6 lit
  // segments, while 65535 gives 10 and is capped to 9.
  const int segments = std::min(level / kLevelStep, kSegments - 1);
  if (segments != m_iSegments) {
    m_iSegments = segments;
    update(kMeterArea);
  }
  if (transition != m_bTransition) {
    m_bTransition = transition;
    update(kTransitionLamp);
  }
  if (accent != m_bAccent) {
    m_bAccent = accent;
    update(kAccentLamp);
  }
}

void CTakeManagerView::UpdateActionLamps() {
  CQelRenderEngine* engine = velmEngineOf(m_pFrame);
  if (!engine) return;
  BYTE status = 0;
  {
    // The status comes from the shown layers' values.
    velmEngineDoor::Hold hold(velmEngineDoorOf(m_pFrame), "read the action status");
    status = engine->GetActionStatus();
  }
  ShowActionStatus(status);
}

void CTakeManagerView::ShowActionStatus(BYTE status) {
  // Bit 1 is the sound lamp and bit 0 the mouse lamp.
  m_bSound = (status & 2) != 0;
  m_bMouse = (status & 1) != 0;
  // The lamp area is repainted even when neither bit changed.
  update(kLampArea);
}

void CTakeManagerView::DrawDigits(QPainter& painter, int value, int x) const {
  const int y = kDigitsAt[0].y();
  const skin::Box& digit = skin::kDigit0;
  // Draws tens then units, each cut from a strip of digit cells starting at kDigit0 and drawn 7
  // pixels apart. For example, 47 picks cells 4 and 7, and only the last two digits of larger
  // values show.
  velmSkin::Draw(painter, x, y, digit.w, digit.h, digit.x + digit.w * (value / 10 % 10), digit.y);
  velmSkin::Draw(painter, x + 7, y, digit.w, digit.h, digit.x + digit.w * (value % 10), digit.y);
}

void CTakeManagerView::paintEvent(QPaintEvent* event) {
  velmSkinPane::paintEvent(event);
  QPainter painter(this);
  // Unlit sound and mouse lamps leave the skin showing.
  if (m_bSound) m_soundLamp.Draw(painter, skin::kTmSoundLamp.x, skin::kTmSoundLamp.y);
  if (m_bMouse) m_mouseLamp.Draw(painter, skin::kTmMouseLamp.x, skin::kTmMouseLamp.y);

  painter.setFont(m_titleFont);
  painter.setPen(Qt::black);
  const QFontMetrics metrics(m_titleFont);
  for (const auto& [text, rect] : {std::pair{&m_strTakeTitle, kTakeTitleRect}, std::pair{&m_strSoundTitle, kSoundTitleRect}})
    if (!text->isEmpty())
      painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, metrics.elidedText(*text, Qt::ElideRight, rect.width()));

  // m_iTime counts hundredths, 6000 per minute: 12345 shows 02, 03 and 45.
  DrawDigits(painter, m_iTime / 6000, kDigitsAt[0].x());
  DrawDigits(painter, m_iTime % 6000 / 100, kDigitsAt[1].x());
  DrawDigits(painter, m_iTime % 100, kDigitsAt[2].x());

  for (int i = 0; i < kSegments; ++i)
    DrawLit(painter, QRect(kMeterArea.x() + 6 * i, kMeterArea.y(), 5, 6), i < m_iSegments, i < 6 ? kLitLow : kLitHigh);
  DrawLit(painter, kTransitionLamp, m_bTransition, kLitLow);
  DrawLit(painter, kAccentLamp, m_bAccent, kLitHigh);
}
