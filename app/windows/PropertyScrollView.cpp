/*
 * Holds the property view and its skinned scroll bar, and paints the selected layer's instance
 * name in the header. SetLayer rebuilds the view's rows and sets the scroll range from the row
 * count. Value lookups and refreshes pass straight through to the view.
 */
#include "PropertyScrollView.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "PropertyView.h"
#include "QelALTShortCutBaseManager.h"
#include "SkinLayout.h"
#include "SkinScrollBar.h"
#include "velmFontCache.h"

namespace {

const QRect kNameArea(110, 0, 130, 20);

}  // namespace

CPropertyScrollView::CPropertyScrollView(QWidget* parent, IvelmFrameServices* frame)
    : velmSkinPane(parent, "propertyscrollview", velmToolWindowSkinOrigin(0, skin::kPropertyPaneY)) {
  m_pFrame = frame;
  resize(skin::kToolWidth, skin::kPropertyPaneH);
  // The bar runs down the right edge below the 20-pixel header; resizeEvent repeats this geometry.
  m_pScrollBar = new CSkinScrollBar(this, QRect(width() - 18, 20, 17, height() - 20));
  m_pView = new CPropertyView(this, m_pFrame);
  m_pView->setGeometry(4, 23, CPropertyView::kWidth, CPropertyView::kHeight);
  m_pScrollBar->SetScrolledWindow(m_pView);
  m_pScrollBar->show();
  m_pView->show();
}

void CPropertyScrollView::resizeEvent(QResizeEvent*) {
  m_pScrollBar->setGeometry(width() - 18, 20, 17, height() - 20);
}

void CPropertyScrollView::SetLayer(CQelALTShortCutBaseManager* layer) {
  m_pLayer = layer;
  // The rows are placed from the view's top: the old rows scroll back first.
  m_pScrollBar->ScrollTo(0);
  const int rows = m_pView->Build(layer);
  // The range counts the rows beyond the five visible ones: 12 rows give 7, and 3 rows give 0.
  m_pScrollBar->SetRange(std::max(0, rows - kVisibleRows));
  update(kNameArea);
}

CQelValueBase* CPropertyScrollView::GetSelectedValue() const { return m_pView->GetSelectedValue(); }

void CPropertyScrollView::RefreshValue(CQelValueBase* value) { m_pView->Refresh(value); }

void CPropertyScrollView::paintEvent(QPaintEvent* event) {
  velmSkinPane::paintEvent(event);
  if (!m_pLayer) return;
  QPainter painter(this);
  painter.setFont(velmPanelFont(13));
  painter.setPen(QColor(100, 100, 100));
  // kept off the field's right border
  const QRect area = kNameArea.adjusted(2, 0, -4, 0);
  const QString name = painter.fontMetrics().elidedText(QString::fromUtf8(m_pLayer->GetInstanceID()), Qt::ElideRight,
                                                        area.width());
  painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, name);
}
