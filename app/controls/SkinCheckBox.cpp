/*
 * Skinned check box that paints a background piece and one of two keyed sprites. It toggles on a
 * left release that follows a left press on it, then emits Command with its id.
 */
#include "SkinCheckBox.h"

#include <QMouseEvent>
#include <QPainter>

#include "velmSkin.h"

CSkinCheckBox::CSkinCheckBox(QWidget* parent, int id) : QWidget(parent), m_id(id) {}

void CSkinCheckBox::SetSkin(const QRect& background, const QPoint& sprite, const QSize& size) {
  m_background = background;
  m_unchecked.Create(QRect(sprite, size), velmSkin::kKeyColour);
  m_checked.Create(QRect(QPoint(sprite.x(), sprite.y() + size.height()), size), velmSkin::kKeyColour);
  update();
}

void CSkinCheckBox::SetCheck(int check) {
  m_bChecked = check != 0;
  update();
}

void CSkinCheckBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  velmSkin::Draw(painter, rect(), m_background.x(), m_background.y());
  // A press already shows the checked sprite as feedback, before the release toggles.
  const CSkinSprite& sprite = (m_bChecked || m_bPressed) ? m_checked : m_unchecked;
  sprite.Draw(painter, kSpriteX, kSpriteY);
}

void CSkinCheckBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled()) return;
  m_bPressed = true;
  update();
}

// A double click counts as a press, so two quick clicks toggle twice.
void CSkinCheckBox::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CSkinCheckBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_bPressed) return;
  m_bPressed = false;
  m_bChecked = !m_bChecked;
  update();
  emit Command(m_id, 0);
}
