// A drop-down list drawn from a background piece with a three-state arrow (normal, hover,
// pressed side by side in the skin). Its list draws the selected item white on grey.
#pragma once

#include <QComboBox>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class CSkinComboBox : public QComboBox {
  Q_OBJECT

 public:
  static constexpr int kListItemHeight = 14;

  explicit CSkinComboBox(QWidget* parent = nullptr, int id = 0);

  // background: the piece whose size is the control's (the control takes its height);
  // arrow: the normal arrow's origin and size.
  void SetSkin(const QRect& background, const QPoint& arrow, const QSize& size);
  void SetTextMargins(int left, int top, int right, int bottom);
  // Where the arrow sits inside the control.
  QRect ArrowRect() const;
  int GetDlgCtrlID() const { return m_id; }
  void SetDlgCtrlID(int id) { m_id = id; }
  bool IsPressed() const { return m_bPressed; }
  bool IsHover() const { return m_bHover; }

  void hidePopup() override;

  int m_iArrowRightMargin = 3;
  int m_iEditHeight = 20;

 signals:
  // The selection-change notification: the operator picked an item.
  void SelChange(int id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void SetPressed(bool pressed);

  int m_id;
  QRect m_background;
  QPoint m_arrow;
  QSize m_arrowSize;
  QMargins m_textMargins{20, 0, 30, 0};
  bool m_bPressed = false;
  bool m_bHover = false;
};
