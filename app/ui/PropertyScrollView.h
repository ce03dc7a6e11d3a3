// The property editor with its scroll bar: the parameters of the current layer.
#pragma once

#include "velmSkinPane.h"

class CQelALTShortCutBaseManager;
class CQelValueBase;

class CPropertyScrollView : public velmSkinPane {
 public:
  explicit CPropertyScrollView(QWidget* parent);

  // Shows the parameters of layer (none: an empty editor).
  void SetLayer(CQelALTShortCutBaseManager* layer) { m_pLayer = layer; }
  CQelALTShortCutBaseManager* GetLayer() const { return m_pLayer; }
  // The value of the selected row, or none.
  CQelValueBase* GetSelectedValue() const { return nullptr; }
  // Repaints the row of value after an edit.
  void RefreshValue(CQelValueBase*) {}

 private:
  CQelALTShortCutBaseManager* m_pLayer = nullptr;
};
