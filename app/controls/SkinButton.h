// A push, check or radio button drawn from a strip of five skin cells side by side: normal,
// hover, pressed, disabled and shape. The shape cell's non-white pixels are the button's window
// region; outside it the parent shows through and clicks pass to the parent.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPoint>
#include <QRegion>
#include <QSize>

class CSkinButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum Kind { Push = 0, Check = 2, Radio = 4 };
  // The cells of a strip, counted from its origin.
  enum Cell { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3, Shape = 4 };

  explicit CSkinButton(QWidget* parent = nullptr, Kind kind = Push, int id = 0);

  // The strip's first cell in the skin and the size of one cell. Rebuilds the window region.
  void SetSkin(const QPoint& origin, const QSize& cell);
  // Returns the previous normal text colour.
  QColor SetTextColor(const QColor& colour);

  Kind GetKind() const { return m_kind; }
  int GetDlgCtrlID() const { return m_id; }
  void SetDlgCtrlID(int id) { m_id = id; }
  QPoint GetSkinOrigin() const { return m_origin; }
  QSize GetCellSize() const { return m_cell; }

  // Button state as the button messages give it: checked (never for a push button), and the
  // pushed look.
  int GetCheck() const { return isChecked() ? 1 : 0; }
  void SetCheck(int check);
  void SetState(bool pushed) { setDown(pushed); }
  // A radio button that starts a group; the group runs to the next such button among the
  // parent's children, in creation order.
  void SetGroupStart(bool start) { m_bGroupStart = start; }
  bool IsGroupStart() const { return m_bGroupStart; }

  // The region built from the shape cell (empty when the cell is all white).
  const QRegion& GetRegion() const { return m_region; }
  // Builds the region of a shape cell: one rectangle per row run of non-white pixels.
  static QRegion RegionFromShape(const QImage& shape);
  // The cell the button draws now.
  Cell CurrentCell() const;
  bool IsHover() const { return m_bHover; }

  QSize sizeHint() const override;

  QColor m_crActiveText;

 signals:
  // The click notification to the parent: (id, 0).
  void Command(int id, int code);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;
  void nextCheckState() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void UncheckGroupOthers();

  Kind m_kind;
  int m_id;
  QPoint m_origin;
  QSize m_cell;
  QRegion m_region;
  bool m_bRegionEmpty = false;
  bool m_bHover = false;
  bool m_bGroupStart = false;
  QColor m_crNormalText;
};
