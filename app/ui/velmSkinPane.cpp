/*
 * Base for panes painted wholly from the skin picture. Each pane holds an origin in the skin, and
 * every paint copies the matching rectangle of a cached Qt copy of the app's skin. That copy is
 * rebuilt when the skin's pixel pointer changes.
 */
#include "velmSkinPane.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include "DIBImage.h"
#include "velmApp.h"

namespace {

// The skin as a Qt picture, made once per loaded skin.
const QImage* SkinPicture() {
  static QImage picture;
  static const BYTE* madeFrom = nullptr;
  CvelmApp* app = velmGetApp();
  CDIBImage* skin = app ? app->GetSkinImage() : nullptr;
  if (!skin || !skin->IsCreated()) return nullptr;
  // Rebuilds when the bits moved, as after a skin reload, or when no copy exists yet.
  if (madeFrom != skin->GetBits() || picture.isNull()) {
    QImage copy(static_cast<int>(skin->GetWidth()), static_cast<int>(skin->GetHeight()), QImage::Format_RGB32);
    DIBSurface target;
    target.bits = copy.bits();
    target.width = copy.width();
    target.height = -copy.height();  // top-down
    target.pitch = static_cast<LONG>(copy.bytesPerLine());
    target.bitCount = 32;
    skin->DrawPart(&target, 0, 0, copy.width(), copy.height(), 0, 0);
    picture = copy;
    madeFrom = skin->GetBits();
  }
  return &picture;
}

}  // namespace

QPoint velmToolWindowSkinOrigin(int px, int py) {
  CvelmApp* app = velmGetApp();
  // Without an app the menu counts as 19 pixels high, so (0, 190) gives (640, 209).
  const int menuHeight = app ? app->GetMenuHeight() : 19;
  return QPoint(640 + px, py + menuHeight);
}

void velmDrawSkin(QPainter& painter, const QRect& target, int sx, int sy) {
  // Source and target have equal sizes, so the copy is 1:1; with no skin nothing is drawn.
  if (const QImage* skin = SkinPicture()) painter.drawImage(target, *skin, QRect(QPoint(sx, sy), target.size()));
}

velmSkinPane::velmSkinPane(QWidget* parent, const char* name, QPoint skinOrigin)
    : QWidget(parent), m_skinOrigin(skinOrigin) {
  setObjectName(name);
  // Everything is painted from the skin; nothing is erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void velmSkinPane::SetSkinOrigin(QPoint origin) {
  m_skinOrigin = origin;
  update();
}

void velmSkinPane::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  // The damaged rectangle is offset by the origin, so pane point (x, y) shows skin point origin +
  // (x, y).
  velmDrawSkin(painter, area, m_skinOrigin.x() + area.x(), m_skinOrigin.y() + area.y());
}
