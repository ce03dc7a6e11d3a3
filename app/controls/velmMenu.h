// The control panel's owner-drawn menu look: dark popups matching the skin, with the menu
// title "Vym" running up a band along their left edge, and a dark menu bar.
#pragma once

#include <QMenu>

class QMenuBar;

class velmMenu : public QMenu {
 public:
  // The band's width at the left of every popup.
  static constexpr int kTitleBand = 16;
  static constexpr const char* kTitle = "Vym";

  velmMenu(const QString& title, QWidget* parent);

  // Never shorter than the band's title needs, so a menu of one item still shows all of it.
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

void velmStyleMenuBar(QMenuBar* bar);
