/*
 * The layer selector pane. It draws the cells the selection lays out, each with its plug-in icon,
 * and marks the selected layer with S, layers shown in pos 0 with M and layers shown in pos 1 with
 * P. A click goes to the selection while the show's engine door is held. It then tells the frame
 * when visibility toggled, and sets the current layer. Sync gives the selection the widget's
 * height before each use, and the show's selection and current-layer signals repaint the pane.
 */
#include "LayerSelectView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <utility>
#include <vector>

#include "DIBImage.h"
#include "PlugInBitmap.h"
#include "SkinLayout.h"
#include "velmWorkingPos.h"
#include "QelMixerBase.h"
#include "QelMixerPlugInBase.h"
#include "QelRenderBase.h"
#include "QelRenderPlugInBase.h"
#include "velmFontCache.h"
#include "velmEngineDoor.h"
#include "velmQtImage.h"

namespace {

// The 2-pixel pen is centred on its path, so shrinking the rectangle by one more pixel keeps the
// whole line inside. For example, a 32-pixel cell with inset 2 gets a line covering pixels 2 to
// 29. Insets 0, 2 and 4 nest the three frames.
void Frame(QPainter& painter, const QRect& cell, int inset, const QColor& colour) {
  QPen pen(colour);
  pen.setWidth(2);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A 2-pixel line inside the rectangle, as a frame along it is drawn.
  painter.drawRect(QRectF(cell.adjusted(inset, inset, -inset, -inset)).adjusted(1, 1, -1, -1));
}

void Letter(QPainter& painter, const QRect& square, const char* letter) {
  painter.fillRect(square, Qt::black);
  painter.setPen(Qt::white);
  painter.drawText(square, Qt::AlignCenter | Qt::TextSingleLine, letter);
}

}  // namespace

CLayerSelectView::CLayerSelectView(QWidget* parent, IvelmFrameServices* frame, velmShow* show)
    : velmSkinPane(parent, "3layer", velmToolWindowSkinOrigin(0, skin::kLayerPaneY)) {
  m_pFrame = frame;
  // Takes the given show, then the frame's show, then one of its own kept in m_pOwnShow, so
  // m_pShow is never null after this.
  m_pShow = show ? show : frame ? frame->GetShow() : nullptr;
  if (!m_pShow) {
    m_pOwnShow = std::make_unique<velmShow>();
    m_pShow = m_pOwnShow.get();
  }
  // A recalled scene or a new current layer changes the marks.
  connect(m_pShow, &velmShow::selectionChanged, this, [this] { update(); });
  connect(m_pShow, &velmShow::currentLayerChanged, this, [this] { update(); });
}

void CLayerSelectView::Sync() {
  // A zero height, as before the first layout, is not passed on.
  if (height() > 0) Selection().SetHeight(height());
}

void CLayerSelectView::resizeEvent(QResizeEvent*) { Sync(); }

void CLayerSelectView::OnClick(int x, int y, bool doubleClick) {
  Sync();
  velmLayerSelection::ClickResult result;
  {
    // A click shows or hides a layer that the frame draws.
    velmEngineDoor::Hold hold(m_pShow->GetEngineDoor(), "layer shown or hidden");
    // The hold covers only the click; the frame call and SetCurrentLayer run after it is released.
    result = Selection().Click(x, y, doubleClick, velmWorkingPos(m_pShow));
  }
  // A click on no layer changes nothing.
  if (!result.layer) return;
  if (result.toggled && m_pFrame) m_pFrame->OnLayerChanged(result.layer);
  m_pShow->SetCurrentLayer(result.layer);
  update();
}

void CLayerSelectView::Reset() {
  Sync();
  Selection().Reset();
  // After a reset, the current layer becomes the selection of level 0.
  m_pShow->SetCurrentLayer(Selection().GetSelection(0));
  update();
}

void CLayerSelectView::Rebuild() {
  Sync();
  Selection().Rebuild();
  update();
}

void CLayerSelectView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OnClick(event->position().toPoint().x(), event->position().toPoint().y(), false);
}

void CLayerSelectView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OnClick(event->position().toPoint().x(), event->position().toPoint().y(), true);
}

const QImage* CLayerSelectView::IconOf(CQelALTShortCutBaseManager* layer) {
  CQelPlugInBase* plugIn = nullptr;
  // Class type 1 is cast to a mixer and 0 to a renderer; any other type has no icon.
  if (layer->GetClassType() == 1)
    plugIn = static_cast<CQelMixerBase*>(layer)->GetOwnerMixerPlugInBase();
  else if (layer->GetClassType() == 0)
    plugIn = static_cast<CQelRenderBase*>(layer)->GetOwnerRenderPlugInBase();
  if (!plugIn || !plugIn->m_pIconBitmap) return nullptr;
  const CBitmap* icon = plugIn->m_pIconBitmap(0);
  if (!icon || !icon->IsCreated()) return nullptr;
  auto found = m_icons.find(icon);
  // Each bitmap is converted once and kept by its pointer, so later paints reuse the QImage.
  if (found == m_icons.end()) found = m_icons.emplace(icon, velmToQImage(*icon)).first;
  return &found->second;
}

void CLayerSelectView::paintEvent(QPaintEvent* event) {
  velmSkinPane::paintEvent(event);
  Sync();
  QPainter painter(this);
  painter.setFont(velmPanelFont(10));
  constexpr int size = velmLayerSelection::kCellSize;
  // One copy of the layout serves the icon, visibility and mark passes, so visible[i] belongs to
  // cells[i].
  const std::vector<velmLayerSelection::Cell> cells = GetSelection().Layout();
  for (const velmLayerSelection::Cell& cell : cells) {
    const QRect rect(cell.left, cell.top, size, size);
    // Only the top-left kCellSize square of the icon is drawn; a layer with no icon gets a blue
    // square.
    if (const QImage* icon = IconOf(cell.layer))
      painter.drawImage(rect.topLeft(), *icon, QRect(0, 0, size, size));
    else
      painter.fillRect(rect, QColor(0, 0, 255));
  }
  // A take played into an export shows and hides layers in its frames: what is shown is read
  // between them.
  std::vector<std::pair<bool, bool>> visible;
  {
    velmEngineDoor::Hold hold(m_pShow->GetEngineDoor(), "read the shown layers");
    for (const velmLayerSelection::Cell& cell : cells)
      visible.emplace_back(velmLayerSelection::IsVisible(cell.layer, 0), velmLayerSelection::IsVisible(cell.layer, 1));
  }
  // The marks go over every icon, inside the part of each cell left in sight, so that rows
  // drawn closer together do not hide the marks of the row above.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const velmLayerSelection::Cell& cell = cells[i];
    // Marks use cell.height, the part of the cell left in sight, while icons fill the whole
    // square.
    const QRect rect(cell.left, cell.top, size, cell.height);
    if (GetSelection().GetSelection(cell.level) == cell.layer) {
      Frame(painter, rect, 0, QColor(0, 220, 0));
      // S sits top-left, M bottom-left and P top-right, so all three marks can show at once.
      Letter(painter, QRect(rect.left(), rect.top(), 10, 10), "S");
    }
    if (visible[i].first) {
      Frame(painter, rect, 2, QColor(220, 220, 0));
      Letter(painter, QRect(rect.left(), rect.bottom() - 9, 10, 10), "M");
    }
    if (visible[i].second) {
      Frame(painter, rect, 4, QColor(0, 220, 220));
      Letter(painter, QRect(rect.right() - 9, rect.top(), 10, 10), "P");
    }
  }
}
