// A vertical scroll bar drawn from the skin that scrolls another window in steps of 26 pixels:
// an up and a down arrow button, a track and a thumb whose travel is the bar's height less 70.
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include "SkinLayout.h"
#include "SkinSprite.h"

class CSkinButton;

class CSkinScrollBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kUpId = 50000;
  static constexpr int kDownId = 50001;
  static constexpr int kStepPixels = 26;
  static constexpr int kPageSteps = 5;
  static constexpr int kThumbWidth = skin::kScrollThumb.w;
  static constexpr int kThumbHeight = skin::kScrollThumb.h;
  static constexpr int kArrowSize = skin::kScrollUp.w;

  // Builds the arrows and thumb sprites for the bar's current size; give it its size first.
  explicit CSkinScrollBar(QWidget* parent = nullptr, const QRect& geometry = QRect());

  // The last step (0 when everything fits): back to step 0, thumb at the top. The window's
  // children stay where they are: the owner lays them out afresh for the new range.
  void SetRange(int lastStep);
  void SetScrolledWindow(QWidget* window) { m_pScrolled = window; }
  QWidget* GetScrolledWindow() const { return m_pScrolled; }
  int GetLastStep() const { return m_iLastStep; }
  int GetStep() const { return m_iStep; }
  // Pixels the thumb can move; 0 on a bar too short for any travel.
  int GetTravel() const;
  QRect ThumbRect() const;
  CSkinButton* GetUpButton() const { return m_pUp; }
  CSkinButton* GetDownButton() const { return m_pDown; }
  // Scrolls the window to step s (kept within 0..last step).
  void ScrollTo(int step);

 signals:
  // The step the window now shows.
  void StepChanged(int step);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Layout();
  int ThumbTop() const;

  CSkinButton* m_pUp;
  CSkinButton* m_pDown;
  CSkinSprite m_thumbNormal;
  CSkinSprite m_thumbHover;
  QPointer<QWidget> m_pScrolled;
  int m_iLastStep = 0;
  int m_iStep = 0;
  bool m_bDragging = false;
  int m_iGrab = 0;
  bool m_bHover = false;
};
