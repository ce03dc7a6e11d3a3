/*
 * Draws a horizontal slider from a skin background piece and two thumb sprites, and maps a float
 * position onto a pixel track. SetMargins and SetSkin fix the track length through UpdateTrack.
 * SetPos moves the thumb from a value without notifying anyone, while clicks and drags go through
 * MoveThumbTo, which clamps the offset, recomputes the fraction and emits HScroll. The hover flag
 * chooses between the normal and hover sprites.
 */
#include "SkinSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "velmSkin.h"

// Tracking is on so hover changes are seen with no button held.
CSkinSlider::CSkinSlider(QWidget* parent, int id) : QWidget(parent), m_id(id) { setMouseTracking(true); }

void CSkinSlider::SetMargins(int left, int right) {
  m_iLeftMargin = left;
  m_iRightMargin = right;
  UpdateTrack();
}

void CSkinSlider::UpdateTrack() {
  // Example: a background 200 wide, a thumb 20 wide and margins of 10 and 10 give a track of 160;
  // a negative result becomes 0.
  m_iTrackLength = std::max(0, m_background.width() - m_thumb.width() - m_iLeftMargin - m_iRightMargin);
  m_iThumbOffset = std::clamp(m_iThumbOffset, 0, m_iTrackLength);
}

void CSkinSlider::SetSkin(const QRect& background, const QRect& thumb) {
  m_background = background;
  m_thumb = thumb;
  m_thumbNormal.Create(thumb, velmSkin::kTopLeftKey);
  m_thumbHover.Create(thumb.translated(thumb.width(), 0), velmSkin::kTopLeftKey);
  m_iThumbOffset = 0;
  m_fPos = 0.0f;
  UpdateTrack();
  update();
}

QRect CSkinSlider::ThumbRect() const {
  return QRect(m_iLeftMargin + m_iThumbOffset, m_iThumbY, m_thumb.width(), m_thumb.height());
}

void CSkinSlider::SetPos(float v) {
  const QRect old = ThumbRect();
  // Example: with range 100, v 25 gives 0.25, which puts the thumb at offset 40 on a 160 track; a
  // range of 0 pins it at the left end.
  m_fPos = m_fRange != 0.0f ? std::clamp(v / m_fRange, 0.0f, 1.0f) : 0.0f;
  m_iThumbOffset = static_cast<int>(static_cast<float>(m_iTrackLength) * m_fPos);
  // Both the old and the new thumb rectangles are repainted, so the old thumb is erased.
  update(old);
  update(ThumbRect());
}

void CSkinSlider::MoveThumbTo(int offset) {
  const QRect old = ThumbRect();
  m_iThumbOffset = std::clamp(offset, 0, m_iTrackLength);
  m_fPos = m_iTrackLength > 0 ? static_cast<float>(m_iThumbOffset) / static_cast<float>(m_iTrackLength) : 0.0f;
  update(old);
  update(ThumbRect());
  emit HScroll(this);
}

void CSkinSlider::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect clip = event->rect();
  velmSkin::Draw(painter, clip, m_background.x() + clip.x(), m_background.y() + clip.y());
  const QRect thumb = ThumbRect();
  (m_bHover ? m_thumbHover : m_thumbNormal).Draw(painter, thumb.x(), thumb.y());
}

void CSkinSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  const QRect thumb = ThumbRect();
  if (thumb.contains(at)) {
    m_bDragging = true;
    // The grab offset keeps the thumb from jumping to the cursor while it is dragged.
    m_iGrab = at.x() - thumb.x();
    return;
  }
  // A click off the thumb centres the thumb under the cursor, measured from the left margin.
  MoveThumbTo(at.x() - m_thumb.width() / 2 - m_iLeftMargin);
}

void CSkinSlider::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (m_bDragging) {
    MoveThumbTo(at.x() - m_iGrab - m_iLeftMargin);
    return;
  }
  const bool over = ThumbRect().contains(at);
  if (over != m_bHover) {
    m_bHover = over;
    update(ThumbRect());
  }
}

void CSkinSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_bDragging = false;
}

void CSkinSlider::leaveEvent(QEvent*) {
  if (m_bHover) {
    m_bHover = false;
    update(ThumbRect());
  }
}
