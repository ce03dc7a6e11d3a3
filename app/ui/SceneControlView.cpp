#include "SceneControlView.h"

#include "velmPictureWidget.h"

CSceneControlView::CSceneControlView(QWidget* parent) : velmSkinPane(parent, "scenecontrol", velmToolWindowSkinOrigin(0, 350)) {
  // 80 x 60, stretching the 64 x 64 picture of pos 1.
  m_pPreview = new velmPictureWidget(this);
  m_pPreview->setObjectName("preview");
  m_pPreview->setGeometry(158, 20, 80, 60);
}
