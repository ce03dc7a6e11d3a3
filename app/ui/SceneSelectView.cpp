#include "SceneSelectView.h"

CSceneSelectView::CSceneSelectView(QWidget* parent) : velmSkinPane(parent, "sceneselect", QPoint(0, 570)) {}
