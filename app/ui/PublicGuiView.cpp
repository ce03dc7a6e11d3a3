#include "PublicGuiView.h"

CPublicGuiView::CPublicGuiView(QWidget* parent) : velmSkinPane(parent, "publicguiview", QPoint(320, 480)) {}

bool CPublicGuiView::Serialize(bool, CArchive&) { return true; }
