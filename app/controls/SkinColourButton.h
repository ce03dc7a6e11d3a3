// A colour button drawn from a background piece, a three-state arrow and a swatch of the
// current colour. A click opens a palette popup (with a full colour dialog behind "More");
// picking a colour there is the selection-accepted notification.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class CSkinColourButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit CSkinColourButton(QWidget* parent = nullptr, int id = 0);
  ~CSkinColourButton() override;

  // background: the piece drawn over the whole control (the control takes its height);
  // arrow: the normal arrow's origin and size (hover and pressed lie to its right).
  void SetSkin(const QRect& background, const QPoint& arrow, const QSize& size);
  QColor GetColour() const { return m_colour; }
  void SetColour(const QColor& colour);
  int GetDlgCtrlID() const { return m_id; }
  void SetDlgCtrlID(int id) { m_id = id; }
  bool IsHover() const { return m_bHover; }

  // Where the arrow and the swatch are drawn inside the control.
  QRect ArrowRect() const;
  QRect SwatchRect() const;
  // The open palette popup, or null.
  QWidget* GetPopup() const { return m_pPopup; }
  // Accepting a colour from the popup: sets it and notifies.
  void AcceptColour(const QColor& colour);

  QSize sizeHint() const override;

 signals:
  // The selection-accepted notification with the control's id.
  void SelEndOK(int id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void OpenPopup();

  int m_id;
  QColor m_colour{Qt::black};
  QRect m_background;
  QPoint m_arrow;
  QSize m_arrowSize;
  bool m_bHover = false;
  QPointer<QWidget> m_pPopup;
};
