/*
 * Hosts the scene grid and the store, clear and scene-menu buttons, and draws the scene file's
 * title over the skin. Store and clear act on the grid's selected slot, and only while the frame's
 * take state is idle. UpdateButtons mirrors that rule in the buttons, and the grid calls it after
 * each change of selection. Each action goes through the frame services.
 */
#include "SceneSelectView.h"

#include <QMenu>
#include <QPaintEvent>
#include <QPainter>

#include "MainFrame.h"
#include "SceneGridView.h"
#include "SkinButton.h"
#include "velmPaneText.h"
#include "velmSkin.h"

const QRect CSceneSelectView::kTitleRect = velmSkin::Rect(skin::kSsTitle);

namespace {

// No frame counts as not idle, so store and clear stay disabled.
bool Idle(const IvelmFrameServices* frame) { return frame && frame->GetTakeState() == CMainFrame::kTakeIdle; }

}  // namespace

CSceneSelectView::CSceneSelectView(QWidget* parent, IvelmFrameServices* frame)
    : velmSkinPane(parent, "sceneselect", velmSkin::Origin(skin::kSceneSelect)) {
  // Set before the grid is made, because the grid's constructor asks GetFrame for the show to
  // connect to.
  m_pFrame = frame;
  m_titleFont = velmPanelFont(13);
  m_pGrid = new CSceneGridView(this);
  m_pGrid->setGeometry(0, 0, 640, 150);
  const QFont buttonFont = velmPanelFont(10);
  auto button = [&](int id, const skin::Box& place, const skin::Strip& cells) {
    auto* b = new CSkinButton(this, CSkinButton::Push, id);
    b->setFont(buttonFont);
    b->setGeometry(velmSkin::Rect(place));
    b->SetSkin(velmSkin::Origin(cells), velmSkin::Size(place));
    return b;
  };
  m_pStore = button(kStoreId, skin::kSsStore, skin::kStore);
  m_pClear = button(kClearId, skin::kSsClear, skin::kClear);
  m_pSceneMenu = button(kSceneMenuId, skin::kSsMenu, skin::kSceneMenu);
  connect(m_pStore, &CSkinButton::Command, this, [this] { OnStore(); });
  connect(m_pClear, &CSkinButton::Command, this, [this] { OnClear(); });
  connect(m_pSceneMenu, &CSkinButton::Command, this, [this] { OnSceneMenu(); });
  // Needs the grid made above, since it reads the grid's selection.
  UpdateButtons();
}

void CSceneSelectView::RecallSlot(int slot) {
  m_iLastRecalled = slot;
  m_pGrid->Select(slot, true);
}

void CSceneSelectView::Refresh() {
  UpdateButtons();
  update();
  m_pGrid->update();
}

void CSceneSelectView::UpdateButtons() {
  const bool enable = Idle(m_pFrame) && m_pGrid->GetSelected() >= 0;
  m_pStore->setEnabled(enable);
  m_pClear->setEnabled(enable);
}

void CSceneSelectView::SetFileName(const char* path, bool keep) {
  m_strTitle = velmFileTitle(path);
  update(kTitleRect);
  // A new file drops the selection unless keep is set, which also disables store and clear.
  if (!keep) m_pGrid->ClearSelection();
}

void CSceneSelectView::OnStore() {
  const int slot = m_pGrid->GetSelected();
  if (!Idle(m_pFrame) || slot < 0) return;
  // A store that fails leaves the slot and the bank as they were.
  m_pFrame->StoreScene(slot);
  m_pGrid->update();
}

void CSceneSelectView::OnClear() {
  const int slot = m_pGrid->GetSelected();
  if (!Idle(m_pFrame) || slot < 0) return;
  m_pFrame->GetShow()->ClearSceneSlot(slot);
  // Clearing the slot also drops the selection.
  m_pGrid->ClearSelection();
}

void CSceneSelectView::OnSceneMenu() {
  QMenu* popup = m_pFrame ? m_pFrame->GetScenePopup() : nullptr;
  // The popup opens under the button's bottom-left corner, in screen coordinates.
  if (popup) popup->popup(m_pSceneMenu->mapToGlobal(QPoint(0, m_pSceneMenu->height())));
}

void CSceneSelectView::paintEvent(QPaintEvent* event) {
  velmSkinPane::paintEvent(event);
  if (m_strTitle.isEmpty() || !event->rect().intersects(kTitleRect)) return;
  QPainter painter(this);
  painter.setFont(m_titleFont);
  painter.setPen(QColor(100, 100, 100));
  // a few pixels inside the field, whose border would otherwise cut the first letter
  const QRect text = kTitleRect.adjusted(3, 0, -2, 0);
  // Titles too long for the field are cut with an ellipsis on the right.
  const QString shown = QFontMetrics(m_titleFont).elidedText(m_strTitle, Qt::ElideRight, text.width());
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}
