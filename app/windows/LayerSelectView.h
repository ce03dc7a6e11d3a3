// The layer selector: the top pane of the tool window, showing the layer tree three levels deep
// as rows of 32 x 32 icons. A click selects a layer for the property editor; a double click also
// shows or hides it on the working pos.
#pragma once

#include <QImage>
#include <map>
#include <memory>

#include "mfc/carchive.h"
#include "velmLayerSelection.h"
#include "velmShow.h"
#include "velmSkinPane.h"
#include "velmFrameServices.h"

class CQelALTShortCutBaseManager;
class CQelRenderEngine;

class CLayerSelectView : public velmSkinPane {
 public:
  // frame: what the pane asks of the main frame (none for a pane made alone). show: the show
  // whose layer selection it draws and changes (null: the frame's; a pane made alone without
  // either keeps one of its own).
  explicit CLayerSelectView(QWidget* parent, IvelmFrameServices* frame = nullptr, velmShow* show = nullptr);
  IvelmFrameServices* GetFrame() const { return m_pFrame; }
  velmShow* GetShow() const { return m_pShow; }

  // The engine whose layers are shown: the show's.
  CQelRenderEngine* GetEngine() const { return m_pShow->GetEngine(); }

  void OnClick(int x, int y, bool doubleClick);
  // Play mode was toggled or an export ended: nothing is selected.
  void Reset();
  // The layer tree is there (start-up).
  void Rebuild();
  // Redraws after a change of the layers' visibility.
  void Refresh() { update(); }

  const velmLayerSelection& GetSelection() const { return m_pShow->GetLayerSelection(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  IvelmFrameServices* m_pFrame = nullptr;
  std::unique_ptr<velmShow> m_pOwnShow;
  velmShow* m_pShow = nullptr;
  velmLayerSelection& Selection() { return m_pShow->GetLayerSelection(); }
  void Sync();
  // The plug-in's icon of the layer as a picture (null when it has none).
  const QImage* IconOf(CQelALTShortCutBaseManager* layer);

  std::map<const void*, QImage> m_icons;
};
