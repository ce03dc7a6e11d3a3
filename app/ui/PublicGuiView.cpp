#include "PublicGuiView.h"

#include "mfc/carchive.h"

CPublicGuiView::CPublicGuiView(QWidget* parent) : velmSkinPane(parent, "publicguiview", QPoint(320, 480)) {}

bool CPublicGuiView::Serialize(bool, CArchive& ar) {
  // No slot is assigned yet: an empty block is stored and a stored one is read past.
  SerializeEmpty(ar);
  return true;
}

void CPublicGuiView::SerializeEmpty(CArchive& ar) {
  constexpr BYTE kEmpty = 255;
  for (int k = 0; k < kSlots; ++k) {
    if (ar.IsStoring()) {
      ar << kEmpty;
      continue;
    }
    BYTE marker = 0;
    ar >> marker;
    if (marker != k) continue;
    BYTE classType = 0, index = 0;
    CString layer, group;
    ar >> classType >> layer >> group >> index;
  }
}
