// A horizontal slider drawn from a background piece and a thumb sprite (the hover thumb lies
// one thumb width to the right of the normal one). Every change of position is notified.
#pragma once

#include <QRect>
#include <QWidget>

#include "SkinSprite.h"

class CSkinSlider : public QWidget {
  Q_OBJECT

 public:
  explicit CSkinSlider(QWidget* parent = nullptr, int id = 0);

  // Set the margins and the thumb's y before SetSkin, which derives the track from them.
  void SetMargins(int left, int right);
  void SetThumbY(int y) { m_iThumbY = y; }
  // background: the piece whose size is the control's; thumb: the normal thumb in the skin.
  // Puts the thumb at the left end.
  void SetSkin(const QRect& background, const QRect& thumb);
  // v / range, clamped to 0..1.
  void SetPos(float v);
  float GetPos() const { return m_fPos; }
  void SetRange(float range) { m_fRange = range; }
  float GetRange() const { return m_fRange; }
  int GetTrackLength() const { return m_iTrackLength; }
  int GetThumbOffset() const { return m_iThumbOffset; }
  // The thumb in control coordinates.
  QRect ThumbRect() const;
  bool IsDragging() const { return m_bDragging; }
  bool IsHover() const { return m_bHover; }
  int GetDlgCtrlID() const { return m_id; }
  void SetDlgCtrlID(int id) { m_id = id; }

 signals:
  // The horizontal-scroll notification (code 0) with the slider itself.
  void HScroll(CSkinSlider* slider);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void UpdateTrack();
  void MoveThumbTo(int offset);

  int m_id;
  QRect m_background;
  QRect m_thumb;
  int m_iLeftMargin = 0;
  int m_iRightMargin = 0;
  int m_iThumbY = 0;
  int m_iTrackLength = 0;
  int m_iThumbOffset = 0;
  float m_fPos = 0.0f;
  float m_fRange = 1.0f;
  bool m_bDragging = false;
  int m_iGrab = 0;
  bool m_bHover = false;
  CSkinSprite m_thumbNormal;
  CSkinSprite m_thumbHover;
};
