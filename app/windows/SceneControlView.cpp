/*
 * Builds the scene control pane from skin pieces: a preview picture, apply and play-mode buttons,
 * a combo of transition types and a slider for the transition time, all forwarding to the frame
 * services. The buttons pass command ids to the frame's OnCommand. The combo and the slider each
 * call the frame's SetTransition, taking the half they do not own from the frame. Layout runs last
 * in the constructor, placing the controls and loading the frame's time and play mode into them.
 * With no frame, commands are dropped and play mode counts as on.
 */
#include "SceneControlView.h"

#include "MainFrame.h"
#include "SkinButton.h"
#include "SkinComboBox.h"
#include "SkinSlider.h"
#include "velmCommandIds.h"
#include "velmFontCache.h"
#include "velmPictureWidget.h"
#include "velmSkin.h"

const char* const CSceneControlView::kTransitionNames[kTransitionCount] = {
    "無し", "ブレンド", "フェードアウトイン", "スクロール", "交互に入れ替え", "キューブ",
    "四角", "モザイク", "フラッシュ",         "ブラックイン", "ブラックアウト"};

namespace {

// With no frame this reports play mode, so UpdatePlayMode disables apply.
bool PlayMode(const IvelmFrameServices* frame) { return frame ? frame->GetShow()->IsPlayMode() : true; }

}  // namespace

CSceneControlView::CSceneControlView(QWidget* parent, IvelmFrameServices* frame)
    : velmSkinPane(parent, "scenecontrol", velmToolWindowSkinOrigin(0, skin::kScenePaneY)) {
  m_pFrame = frame;
  if (velmFontCache* fonts = velmGetFontCache()) fonts->QueryFont("MS UI Gothic", 12, 400, this, 0, 0, 1);
  // 80 x 60, stretching the 64 x 64 picture of pos 1.
  m_pPreview = new velmPictureWidget(this);
  m_pPreview->setObjectName("preview");

  m_pApply = new CSkinButton(this, CSkinButton::Push, kApplyId);
  m_pPlayMode = new CSkinButton(this, CSkinButton::Push, kPlayModeId);
  m_pTransition = new CSkinComboBox(this, kTransitionId);
  // Items are added in kTransitionNames order, so a combo index is a transition type number;
  // SetTransition and OnTransitionChanged rely on this.
  for (const char* name : kTransitionNames) m_pTransition->addItem(QString::fromUtf8(name));
  m_pTime = new CSkinSlider(this);

  // Like their keys, the buttons run the commands as they are (apply also records in a take).
  connect(m_pApply, &CSkinButton::Command, this, [this] {
    if (m_pFrame) m_pFrame->OnCommand(ID_APPLY_TO_SCREEN);
  });
  connect(m_pPlayMode, &CSkinButton::Command, this, [this] {
    if (m_pFrame) m_pFrame->OnCommand(ID_PLAY_MODE);
  });
  connect(m_pTransition, &CSkinComboBox::SelChange, this, [this] { OnTransitionChanged(); });
  connect(m_pTime, &CSkinSlider::HScroll, this, [this] { OnTimeChanged(); });
  Layout();
}

void CSceneControlView::Layout() {
  m_pPreview->setGeometry(velmSkin::Rect(skin::kScPreview));
  m_pApply->setGeometry(QRect(QPoint(10, 20), velmSkin::Size(skin::kApply)));
  m_pApply->SetSkin(velmSkin::Origin(skin::kApply), velmSkin::Size(skin::kApply));
  m_pPlayMode->setGeometry(80, 20, 68, 20);
  m_pTransition->setGeometry(10, 43, 138, 20);
  m_pTransition->m_iArrowRightMargin = 0;
  m_pTransition->m_iEditHeight = 14;
  m_pTransition->SetTextMargins(60, 0, 15, 0);
  m_pTransition->SetSkin(velmSkin::Rect(skin::kTransitionCombo), velmSkin::Origin(skin::kTransitionArrow),
                         velmSkin::Size(skin::kTransitionArrow));
  m_pTime->setGeometry(42, 72, 105, 14);
  m_pTime->SetMargins(0, 0);
  m_pTime->SetThumbY(0);
  m_pTime->SetRange(kTimeRange);
  m_pTime->SetSkin(velmSkin::Rect(skin::kTransitionTime), velmSkin::Rect(skin::kTransitionThumb));
  // The combo always starts at type 0; only the time is read from the frame.
  m_pTransition->setCurrentIndex(0);
  m_pTime->SetPos(m_pFrame ? m_pFrame->GetTransitionTime() : 1.0f);
  UpdatePlayMode();
}

void CSceneControlView::UpdatePlayMode() {
  const bool play = PlayMode(m_pFrame);
  const skin::Strip& cells = play ? skin::kPlayModeOn : skin::kPlayModeOff;
  m_pPlayMode->SetSkin(velmSkin::Origin(cells), velmSkin::Size(cells));
  m_pApply->setEnabled(!play);
  m_pPlayMode->repaint();
}

void CSceneControlView::SetTransition(int type, float time) {
  // An out-of-range type leaves the combo's selection as it was, but the time is still set.
  if (type >= 0 && type < kTransitionCount) m_pTransition->setCurrentIndex(type);
  m_pTime->SetPos(time);
}

void CSceneControlView::OnTransitionChanged() {
  const int type = m_pTransition->currentIndex();
  // A negative index means no selection, and nothing is sent then.
  if (type < 0 || !m_pFrame) return;
  m_pFrame->SetTransition(type, m_pFrame->GetTransitionTime());
}

void CSceneControlView::OnTimeChanged() {
  if (!m_pFrame) return;
  // The frame receives kTimeRange times the slider position, so a position of 0.5 sends 2.0, while
  // the type is kept from the frame.
  m_pFrame->SetTransition(m_pFrame->GetTransitionType(), kTimeRange * m_pTime->GetPos());
}
