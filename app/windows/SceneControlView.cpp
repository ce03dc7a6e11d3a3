#include "SceneControlView.h"

#include "MainFrame.h"
#include "SkinButton.h"
#include "SkinComboBox.h"
#include "SkinSlider.h"
#include "velmApp.h"
#include "velmCommandIds.h"
#include "velmPictureWidget.h"
#include "velmSkin.h"

const char* const CSceneControlView::kTransitionNames[kTransitionCount] = {
    "無し", "ブレンド", "フェードアウトイン", "スクロール", "交互に入れ替え", "キューブ",
    "四角", "モザイク", "フラッシュ",         "ブラックイン", "ブラックアウト"};

namespace {

bool PlayMode() {
  const CvelmApp* app = velmGetApp();
  return app ? app->IsPlayMode() : true;
}

}  // namespace

CSceneControlView::CSceneControlView(QWidget* parent) : velmSkinPane(parent, "scenecontrol", velmToolWindowSkinOrigin(0, 350)) {
  if (CvelmApp* app = velmGetApp()) app->QueryFont("MS UI Gothic", 12, 400, this, 0, 0, 1);
  // 80 x 60, stretching the 64 x 64 picture of pos 1.
  m_pPreview = new velmPictureWidget(this);
  m_pPreview->setObjectName("preview");

  m_pApply = new CSkinButton(this, CSkinButton::Push, kApplyId);
  m_pPlayMode = new CSkinButton(this, CSkinButton::Push, kPlayModeId);
  m_pTransition = new CSkinComboBox(this, kTransitionId);
  for (const char* name : kTransitionNames) m_pTransition->addItem(QString::fromUtf8(name));
  m_pTime = new CSkinSlider(this);

  // Like their keys, the buttons run the commands as they are (apply also records in a take).
  connect(m_pApply, &CSkinButton::Command, this, [] {
    if (g_pMainFrame) g_pMainFrame->OnCommand(ID_APPLY_TO_SCREEN);
  });
  connect(m_pPlayMode, &CSkinButton::Command, this, [] {
    if (g_pMainFrame) g_pMainFrame->OnCommand(ID_PLAY_MODE);
  });
  connect(m_pTransition, &CSkinComboBox::SelChange, this, [this] { OnTransitionChanged(); });
  connect(m_pTime, &CSkinSlider::HScroll, this, [this] { OnTimeChanged(); });
  Layout();
}

void CSceneControlView::Layout() {
  m_pPreview->setGeometry(158, 20, 80, 60);
  m_pApply->setGeometry(10, 20, 68, 20);
  m_pApply->SetSkin(QPoint(150, 295), QSize(68, 20));
  m_pPlayMode->setGeometry(80, 20, 68, 20);
  m_pTransition->setGeometry(10, 43, 138, 20);
  m_pTransition->m_iArrowRightMargin = 0;
  m_pTransition->m_iEditHeight = 14;
  m_pTransition->SetTextMargins(60, 0, 15, 0);
  m_pTransition->SetSkin(QRect(650, 411, 138, 20), QPoint(490, 295), QSize(16, 20));
  m_pTime->setGeometry(42, 72, 105, 14);
  m_pTime->SetMargins(0, 0);
  m_pTime->SetThumbY(0);
  m_pTime->SetRange(kTimeRange);
  const int bar = velmSkin::MenuOffset();
  m_pTime->SetSkin(QRect(682, 422 + bar, 105, 14), QRect(490, 315, 17, 14));
  m_pTransition->setCurrentIndex(0);
  m_pTime->SetPos(g_pMainFrame ? g_pMainFrame->GetTransitionTime() : 1.0f);
  UpdatePlayMode();
}

void CSceneControlView::UpdatePlayMode() {
  const bool play = PlayMode();
  m_pPlayMode->SetSkin(QPoint(150, play ? 315 : 335), QSize(68, 22));
  m_pApply->setEnabled(!play);
  m_pPlayMode->repaint();
}

void CSceneControlView::SetTransition(int type, float time) {
  if (type >= 0 && type < kTransitionCount) m_pTransition->setCurrentIndex(type);
  m_pTime->SetPos(time);
}

void CSceneControlView::OnTransitionChanged() {
  const int type = m_pTransition->currentIndex();
  if (type < 0 || !g_pMainFrame) return;
  g_pMainFrame->SetTransition(type, g_pMainFrame->GetTransitionTime());
}

void CSceneControlView::OnTimeChanged() {
  if (!g_pMainFrame) return;
  g_pMainFrame->SetTransition(g_pMainFrame->GetTransitionType(), kTimeRange * m_pTime->GetPos());
}
