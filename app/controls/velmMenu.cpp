/*
 * Styles popups and the menu bar with stylesheets. Over the left padding of each popup it paints a
 * gradient band with a rotated title, drawn after the base menu. sizeHint makes the popup tall
 * enough to hold the rotated title.
 */
#include "velmMenu.h"

#include <QFontMetrics>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace {

constexpr const char* kMenuStyle =
    "QMenu { background: #1c1e26; color: #e0e2ea; border: 1px solid #4a5068; padding: 2px 2px 2px 18px; }"
    "QMenu::item { padding: 3px 18px 3px 8px; }"
    "QMenu::item:selected { background: #3c4660; color: #ffffff; }"
    "QMenu::item:disabled { color: #6a6e7c; }"
    "QMenu::separator { height: 1px; background: #3a3e4c; margin: 3px 4px; }";

constexpr const char* kMenuBarStyle =
    "QMenuBar { background: #262a36; color: #e0e2ea; border-bottom: 1px solid #3a3e4c; }"
    "QMenuBar::item { background: transparent; padding: 2px 6px; }"
    "QMenuBar::item:selected { background: #3c4660; }"
    "QMenuBar::item:pressed { background: #4a5878; }";

// The title's room at each end of the band.
constexpr int kTitleMargin = 4;

QFont TitleFont(const QWidget* menu) {
  QFont font = menu->font();
  font.setBold(true);
  return font;
}

}  // namespace

velmMenu::velmMenu(const QString& title, QWidget* parent) : QMenu(title, parent) { setStyleSheet(kMenuStyle); }

QSize velmMenu::sizeHint() const {
  QSize size = QMenu::sizeHint();
  // The title runs vertically, so its horizontal advance becomes a height; a title 20 pixels wide
  // needs 20 + 2 × 4 + 2 = 30.
  const int title = QFontMetrics(TitleFont(this)).horizontalAdvance(QString::fromLatin1(kTitle));
  // the band runs inside the one-pixel frame
  size.setHeight(std::max(size.height(), title + 2 * kTitleMargin + 2));
  return size;
}

void velmMenu::paintEvent(QPaintEvent* event) {
  // The base menu is drawn first so the band paints over it.
  QMenu::paintEvent(event);
  QPainter painter(this);
  const QRect band(1, 1, kTitleBand, height() - 2);
  QLinearGradient gradient(band.topLeft(), band.topRight());
  gradient.setColorAt(0.0, QColor(40, 60, 110));
  gradient.setColorAt(1.0, QColor(70, 90, 150));
  painter.fillRect(band, gradient);
  painter.setPen(QColor(230, 232, 240));
  painter.setFont(TitleFont(this));
  // The title reads upwards from the bottom of the band.
  painter.translate(band.left(), band.bottom());
  // With the origin at the band's bottom-left and turned -90 degrees, x runs upward and y to the
  // right. The text rectangle therefore takes the band's height as its width and the band's width
  // as its height.
  painter.rotate(-90);
  painter.drawText(QRect(kTitleMargin, 0, band.height() - 2 * kTitleMargin, band.width()), Qt::AlignLeft | Qt::AlignVCenter, kTitle);
}

void velmStyleMenuBar(QMenuBar* bar) { bar->setStyleSheet(kMenuBarStyle); }
