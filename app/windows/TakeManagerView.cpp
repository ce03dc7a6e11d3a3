#include "TakeManagerView.h"

#include <QPaintEvent>
#include <QPainter>

#include "MainFrame.h"
#include "QelRenderEngine.h"
#include "SkinButton.h"
#include "TakeData.h"
#include "velmApp.h"
#include "velmCommandIds.h"
#include "velmDialogs.h"
#include "velmPaneText.h"
#include "velmSceneSelectFrm.h"
#include "velmScreenView.h"
#include "velmSkin.h"

namespace {

constexpr QPoint kDigitsAt[3] = {{114, 50}, {135, 50}, {156, 50}};
constexpr QRect kLampArea(122, 22, 42, 17);
constexpr QRect kDigitArea(114, 50, 56, 9);
constexpr QRect kMeterArea(113, 72, 59, 6);
constexpr QRect kTransitionLamp(160, 67, 5, 6);
constexpr QRect kAccentLamp(167, 67, 5, 6);
constexpr QRect kTakeTitleRect(210, 40, 50, 20);
constexpr QRect kSoundTitleRect(210, 64, 80, 20);
// Lit pieces: level segments 1-6 and the transition lamp, segments 7-9 and the accent lamp.
constexpr QPoint kLitLow(315, 0);
constexpr QPoint kLitHigh(315, 6);

TakeData* CurrentTake() { return g_pMainFrame ? g_pMainFrame->GetTakeData() : nullptr; }

BYTE TakeState() { return g_pMainFrame ? g_pMainFrame->GetTakeState() : static_cast<BYTE>(CMainFrame::kTakeIdle); }

void DrawLit(QPainter& painter, const QRect& at, bool lit, QPoint piece) {
  if (lit)
    velmSkin::Draw(painter, at, piece.x(), piece.y());
  else
    painter.fillRect(at, Qt::black);
}

}  // namespace

CTakeManagerView::CTakeManagerView(QWidget* parent) : velmSkinPane(parent, "takemanager", QPoint(0, 480)) {
  m_titleFont = velmPanelFont(10);
  velmPanelFont(13);
  CreateButtons();
}

void CTakeManagerView::CreateButtons() {
  auto button = [this](int id, CSkinButton::Kind kind, QRect place, QPoint cells) {
    auto* b = new CSkinButton(this, kind, id);
    b->setGeometry(place);
    b->SetSkin(cells, place.size());
    return b;
  };
  m_pScreenMode = button(kScreenModeId, CSkinButton::Push, QRect(7, 26, 49, 42), QPoint(0, m_iScreenMode == 0 ? 0 : 42));
  m_pSceneWindow = button(kSceneWindowId, CSkinButton::Push, QRect(7, 68, 49, 16), QPoint(0, 84));
  m_pToolWindow = button(kToolWindowId, CSkinButton::Push, QRect(56, 26, 14, 58), QPoint(245, 0));
  m_pRecord = button(kRecordId, CSkinButton::Push, QRect(178, 16, 28, 20), QPoint(0, 100));
  m_pStop = button(kStopId, CSkinButton::Push, QRect(211, 16, 34, 20), QPoint(140, 100));
  m_pPlay = button(kPlayId, CSkinButton::Push, QRect(250, 16, 64, 20), QPoint(0, 120));
  m_pLoop = button(kLoopId, CSkinButton::Check, QRect(268, 40, 21, 20), QPoint(350, 58));
  m_pOpenTake = button(kOpenTakeId, CSkinButton::Push, QRect(292, 40, 22, 20), QPoint(245, 78));
  m_pSoundTrack = button(kSoundTrackId, CSkinButton::Push, QRect(292, 64, 22, 20), QPoint(245, 78));
  m_pStop->setEnabled(false);

  connect(m_pScreenMode, &CSkinButton::Command, this, [this] { OnScreenMode(); });
  connect(m_pSceneWindow, &CSkinButton::Command, this, [] {
    if (g_pSceneSelectFrm) g_pSceneSelectFrm->setVisible(!g_pSceneSelectFrm->isVisible());
  });
  connect(m_pToolWindow, &CSkinButton::Command, this, [] {
    if (g_pMainFrame) g_pMainFrame->setVisible(!g_pMainFrame->isVisible());
  });
  connect(m_pRecord, &CSkinButton::Command, this, [this] { OnRecord(); });
  connect(m_pStop, &CSkinButton::Command, this, [this] { OnStop(); });
  connect(m_pPlay, &CSkinButton::Command, this, [this] { OnPlay(); });
  connect(m_pLoop, &CSkinButton::Command, this, [this] { OnLoop(); });
  connect(m_pOpenTake, &CSkinButton::Command, this, [this] { OnOpenTake(); });
  connect(m_pSoundTrack, &CSkinButton::Command, this, [this] { OnSoundTrack(); });

  ShowTitles();
  LoadSoundTrack();
  const TakeData* take = CurrentTake();
  m_pPlay->setEnabled(take && take->GetEventCount() > 0);
  m_soundLamp.Create(QRect(315, 12, 17, 15), velmSkin::kKeyColour);
  m_mouseLamp.Create(QRect(315, 27, 15, 17), velmSkin::kKeyColour);
}

CSkinButton* CTakeManagerView::GetButton(int id) const {
  for (CSkinButton* b : {m_pScreenMode, m_pSceneWindow, m_pToolWindow, m_pRecord, m_pStop, m_pPlay, m_pLoop,
                         m_pOpenTake, m_pSoundTrack})
    if (b && b->GetDlgCtrlID() == id) return b;
  return nullptr;
}

void CTakeManagerView::ShowTakeState() {
  const bool idle = TakeState() == CMainFrame::kTakeIdle;
  const TakeData* take = CurrentTake();
  m_pStop->setEnabled(!idle);
  // Recording starts only from rest: a take that plays is stopped first.
  m_pRecord->setEnabled(idle);
  m_pPlay->setEnabled(idle && take && take->GetEventCount() > 0);
  m_pOpenTake->setEnabled(idle);
  m_pSoundTrack->setEnabled(idle);
}

void CTakeManagerView::OnRecord() {
  if (!g_pMainFrame || TakeState() != CMainFrame::kTakeIdle) return;
  g_pMainFrame->StartRecording();
  ShowTakeState();
}

void CTakeManagerView::OnPlay() {
  const TakeData* take = CurrentTake();
  if (!take || take->GetEventCount() == 0 || TakeState() != CMainFrame::kTakeIdle) return;
  g_pMainFrame->PlayTake();
  ShowTakeState();
}

void CTakeManagerView::OnStop() {
  if (g_pMainFrame) g_pMainFrame->StopTake();
  ShowTakeState();
  SetTime(0.0f);
  if (g_pSceneSelectFrm) g_pSceneSelectFrm->Refresh();
}

void CTakeManagerView::OnOpenTake() {
  if (g_pMainFrame && TakeState() == CMainFrame::kTakeIdle) g_pMainFrame->OnCommand(ID_TAKE_OPEN);
}

void CTakeManagerView::OnSoundTrack() {
  TakeData* take = CurrentTake();
  if (!take || !velmRunSoundTrackDialog(this, take)) return;
  ShowTitles();
  LoadSoundTrack();
}

void CTakeManagerView::OnLoop() {
  const bool loop = m_pLoop->GetCheck() != 0;
  if (TakeData* take = CurrentTake()) take->SetLoop(loop);
  m_pLoop->SetSkin(QPoint(loop ? 245 : 350, 58), QSize(21, 20));
  m_pLoop->repaint();
}

void CTakeManagerView::OnScreenMode() {
  if (!g_pScreenView || g_pScreenView->GetScreenMode() == 0) {
    if (g_pMainFrame) g_pMainFrame->OnCommand(ID_SCREEN_MODE);
  } else {
    g_pScreenView->SetScreenMode(0);
  }
}

void CTakeManagerView::UpdateScreenModeButton(int mode) {
  m_iScreenMode = mode;
  m_pScreenMode->SetSkin(QPoint(0, mode == 0 ? 0 : 42), QSize(49, 42));
}

void CTakeManagerView::OnTakeChanged() {
  m_iTime = 0;
  update(kDigitArea);
  const TakeData* take = CurrentTake();
  if (take && (take->GetFlags() & TakeData::kWithScenes) && g_pSceneSelectFrm) g_pSceneSelectFrm->ClearFileName();
  ShowTitles();
  LoadSoundTrack();
  ShowTakeState();
}

void CTakeManagerView::ShowTitles() {
  const TakeData* take = CurrentTake();
  m_strTakeTitle = take ? velmFileTitle(take->GetPath()) : QString();
  m_strSoundTitle = take ? velmFileTitle(take->GetSoundFilePath()) : QString();
  update(kTakeTitleRect);
  update(kSoundTitleRect);
}

void CTakeManagerView::LoadSoundTrack() {
  const TakeData* take = CurrentTake();
  if (!take || !g_pMainFrame) return;
  const CString path = take->GetSoundFilePath();
  if (!path.IsEmpty()) g_pMainFrame->LoadSoundTrack(path);
}

void CTakeManagerView::SetTime(float seconds) {
  if (seconds < 0.0f) return;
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
  CQelRenderEngine* engine = g_pScreenView ? g_pScreenView->GetEngine() : nullptr;
  if (engine) ShowActionStatus(engine->GetActionStatus());
}

void CTakeManagerView::ShowActionStatus(BYTE status) {
  m_bSound = (status & 2) != 0;
  m_bMouse = (status & 1) != 0;
  update(kLampArea);
}

void CTakeManagerView::DrawDigits(QPainter& painter, int value, int x) const {
  const int y = kDigitsAt[0].y();
  velmSkin::Draw(painter, x, y, 5, 9, 315 + 5 * (value / 10 % 10), 44);
  velmSkin::Draw(painter, x + 7, y, 5, 9, 315 + 5 * (value % 10), 44);
}

void CTakeManagerView::paintEvent(QPaintEvent* event) {
  velmSkinPane::paintEvent(event);
  QPainter painter(this);
  if (m_bSound) m_soundLamp.Draw(painter, 122, 24);
  if (m_bMouse) m_mouseLamp.Draw(painter, 147, 22);

  painter.setFont(m_titleFont);
  painter.setPen(Qt::black);
  const QFontMetrics metrics(m_titleFont);
  for (const auto& [text, rect] : {std::pair{&m_strTakeTitle, kTakeTitleRect}, std::pair{&m_strSoundTitle, kSoundTitleRect}})
    if (!text->isEmpty())
      painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, metrics.elidedText(*text, Qt::ElideRight, rect.width()));

  DrawDigits(painter, m_iTime / 6000, kDigitsAt[0].x());
  DrawDigits(painter, m_iTime % 6000 / 100, kDigitsAt[1].x());
  DrawDigits(painter, m_iTime % 100, kDigitsAt[2].x());

  for (int i = 0; i < kSegments; ++i)
    DrawLit(painter, QRect(kMeterArea.x() + 6 * i, kMeterArea.y(), 5, 6), i < m_iSegments, i < 6 ? kLitLow : kLitHigh);
  DrawLit(painter, kTransitionLamp, m_bTransition, kLitLow);
  DrawLit(painter, kAccentLamp, m_bAccent, kLitHigh);
}
