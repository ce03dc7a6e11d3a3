// The property editor pane of the tool window: the selected layer's name, the rows of its
// values in a property view, and the skinned scroll bar that scrolls them five rows at a time.
#pragma once

#include "velmSkinPane.h"
#include "velmFrameServices.h"

class CPropertyView;
class CQelALTShortCutBaseManager;
class CQelValueBase;
class CSkinScrollBar;

class CPropertyScrollView : public velmSkinPane {
 public:
  static constexpr int kVisibleRows = 5;

  // frame: what the pane asks of the main frame (none for a pane made alone).
  explicit CPropertyScrollView(QWidget* parent, IvelmFrameServices* frame = nullptr);
  IvelmFrameServices* GetFrame() const { return m_pFrame; }

  // Shows the parameters of layer (none: an empty editor).
  void SetLayer(CQelALTShortCutBaseManager* layer);
  CQelALTShortCutBaseManager* GetLayer() const { return m_pLayer; }
  // The value of the selected row, or none.
  CQelValueBase* GetSelectedValue() const;
  // Shows value again after an edit (none: every value, after a scene recall).
  void RefreshValue(CQelValueBase* value);

  CPropertyView* GetPropertyView() const { return m_pView; }
  CSkinScrollBar* GetScrollBar() const { return m_pScrollBar; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  IvelmFrameServices* m_pFrame = nullptr;
  CQelALTShortCutBaseManager* m_pLayer = nullptr;
  CSkinScrollBar* m_pScrollBar = nullptr;
  CPropertyView* m_pView = nullptr;
};
