/*
 * Skinned vertical scroll bar with up and down arrow buttons and a draggable thumb. SetRange sets
 * the number of steps. ScrollTo moves to a step, shifts the direct child widgets of m_pScrolled by
 * kStepPixels per step and emits StepChanged. Arrow clicks move one step, clicks beside the thumb
 * move kPageSteps, and dragging maps the thumb position onto the steps.
 */
#include "SkinScrollBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "SkinButton.h"
#include "velmSkin.h"

CSkinScrollBar::CSkinScrollBar(QWidget* parent, const QRect& geometry)
    : QWidget(parent),
      m_pUp(new CSkinButton(this, CSkinButton::Push, kUpId)),
      m_pDown(new CSkinButton(this, CSkinButton::Push, kDownId)) {
  setMouseTracking(true);
  // An invalid rectangle leaves the geometry as it is.
  if (geometry.isValid()) setGeometry(geometry);
  m_pUp->SetSkin(velmSkin::Origin(skin::kScrollUp), QSize(kArrowSize, kArrowSize));
  m_pDown->SetSkin(velmSkin::Origin(skin::kScrollDown), QSize(kArrowSize, kArrowSize));
  m_thumbNormal.Create(velmSkin::Rect(skin::kScrollThumb), velmSkin::kKeyColour);
  m_thumbHover.Create(velmSkin::Rect(skin::kScrollThumbHover), velmSkin::kKeyColour);
  connect(m_pUp, &QAbstractButton::clicked, this, [this] {
    if (m_iStep > 0) ScrollTo(m_iStep - 1);
  });
  connect(m_pDown, &QAbstractButton::clicked, this, [this] {
    if (m_iStep < m_iLastStep) ScrollTo(m_iStep + 1);
  });
  Layout();
  // The bar starts with no range, so both arrows are disabled.
  SetRange(0);
}

void CSkinScrollBar::Layout() {
  m_pUp->setGeometry(0, 0, kArrowSize, kArrowSize);
  m_pDown->setGeometry(0, height() - kArrowSize, kArrowSize, kArrowSize);
}

// A bar shorter than the arrows and the thumb has no travel: the thumb stays at the top.
int CSkinScrollBar::GetTravel() const { return std::max(0, height() - 70); }

void CSkinScrollBar::resizeEvent(QResizeEvent*) {
  Layout();
  update();
}

void CSkinScrollBar::SetRange(int lastStep) {
  Layout();
  // A negative range counts as zero; the step resets to 0 and any drag is cancelled.
  m_iLastStep = std::max(0, lastStep);
  m_pUp->setEnabled(m_iLastStep > 0);
  m_pDown->setEnabled(m_iLastStep > 0);
  m_bDragging = false;
  m_iStep = 0;
  update();
}

int CSkinScrollBar::ThumbTop() const {
  if (m_iLastStep <= 0) return kArrowSize;
  // The thumb moves in proportion: travel 100, last step 4 and step 1 put its top at kArrowSize +
  // 25.
  return kArrowSize + m_iStep * GetTravel() / m_iLastStep;
}

QRect CSkinScrollBar::ThumbRect() const { return QRect(0, ThumbTop(), kThumbWidth, kThumbHeight); }

void CSkinScrollBar::ScrollTo(int step) {
  // Out-of-range steps are clamped; an unchanged step does nothing and emits nothing.
  step = std::clamp(step, 0, m_iLastStep);
  if (step == m_iStep) return;
  if (m_pScrolled) {
    // The window's children move with its contents, shown or not.
    const int dy = (m_iStep - step) * kStepPixels;
    for (QWidget* child : m_pScrolled->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!child->isWindow()) child->move(child->x(), child->y() + dy);
    m_pScrolled->update();
  }
  m_iStep = step;
  update();
  emit StepChanged(step);
}

void CSkinScrollBar::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect clip = event->rect();
  // The bar's own background: the track lies in the tool window's picture, under its menu bar.
  velmSkin::Draw(painter, clip, skin::kScrollTrack.x + clip.x(), skin::kScrollTrack.y + clip.y());
  const QRect thumb = ThumbRect();
  (m_bHover ? m_thumbHover : m_thumbNormal).Draw(painter, thumb.x(), thumb.y());
}

void CSkinScrollBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || m_iLastStep <= 0) return;
  const int y = event->position().toPoint().y();
  const QRect thumb = ThumbRect();
  if (y >= thumb.top() && y <= thumb.bottom()) {
    m_bDragging = true;
    // The grab offset keeps the thumb under the same point of the pointer while dragging.
    m_iGrab = y - thumb.top();
    return;
  }
  if (y < kArrowSize || y > GetTravel() + 59) return;
  // A click above the thumb pages up; a click below it pages down.
  if (y < thumb.top())
    ScrollTo(std::max(0, m_iStep - kPageSteps));
  else
    ScrollTo(std::min(m_iLastStep, m_iStep + kPageSteps));
}

void CSkinScrollBar::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (m_bDragging) {
    // The top is clamped to the track and then mapped by integer division: last step 10, travel
    // 100 and a thumb 55 pixels into its travel give step 5.
    const int top = std::clamp(at.y() - m_iGrab, kArrowSize, GetTravel() + kArrowSize);
    // Without travel the thumb cannot be dragged anywhere.
    if (GetTravel() > 0) ScrollTo(m_iLastStep * (top - kArrowSize) / GetTravel());
    return;
  }
  const bool over = m_iLastStep > 0 && ThumbRect().contains(at);
  if (over != m_bHover) {
    m_bHover = over;
    update(ThumbRect());
  }
}

void CSkinScrollBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_bDragging = false;
}

void CSkinScrollBar::leaveEvent(QEvent*) {
  if (m_bHover) {
    m_bHover = false;
    update(ThumbRect());
  }
}
