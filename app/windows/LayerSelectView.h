// The layer selector: the top pane of the tool window, showing the layer tree three levels deep
// as rows of 32 x 32 icons. A click selects a layer for the property editor; a double click also
// shows or hides it on the working pos.
#pragma once

#include <QImage>
#include <map>

#include "mfc/carchive.h"
#include "velmLayerSelection.h"
#include "velmSkinPane.h"

class CQelALTShortCutBaseManager;
class CQelRenderEngine;

class CLayerSelectView : public velmSkinPane {
 public:
  explicit CLayerSelectView(QWidget* parent);

  // The engine whose layers are shown (null: the output view's).
  void SetEngine(CQelRenderEngine* engine) { m_pEngine = engine; }
  CQelRenderEngine* GetEngine() const;

  void OnClick(int x, int y, bool doubleClick);
  // Play mode was toggled or an export ended: nothing is selected.
  void Reset();
  // The layer tree is there (start-up).
  void Rebuild();
  // The selected layer of each level, stored or loaded (applied unless apply is false).
  bool Serialize(CArchive& ar, bool apply);
  // Redraws after a change of the layers' visibility.
  void Refresh() { update(); }

  const velmLayerSelection& GetSelection() const { return m_selection; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Sync();
  // The plug-in's icon of the layer as a picture (null when it has none).
  const QImage* IconOf(CQelALTShortCutBaseManager* layer);

  velmLayerSelection m_selection;
  CQelRenderEngine* m_pEngine = nullptr;
  std::map<const void*, QImage> m_icons;
};
