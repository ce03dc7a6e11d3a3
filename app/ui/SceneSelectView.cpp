/*
 * Scene selector pane: a recalled slot is remembered, then passed to the main frame.
 */
#include "SceneSelectView.h"

#include "MainFrame.h"

CSceneSelectView::CSceneSelectView(QWidget* parent) : velmSkinPane(parent, "sceneselect", QPoint(0, 570)) {}

void CSceneSelectView::RecallSlot(int slot) {
  m_iLastRecalled = slot;
  if (g_pMainFrame) g_pMainFrame->RecallScene(slot, false);
}
