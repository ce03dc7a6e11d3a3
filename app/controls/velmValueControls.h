// The controls through which the property editor and the public controller show and edit
// parameter values: one pool per control kind, in which a hidden control is free and is reused
// before a new one is made, and the conversions between a value at a pos and its control. Each
// owner has its own pools and its own id counter, starting at 50000 and counting every control
// it makes.
//
// The frame may write a value while a pane shows it (a fade after a recall, a take played into
// an export), so a control never reads its value itself: the pane reads what it shows into
// Readings under the engine's door, all in one hold, and sets its controls from them after.
#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "d3dx/d3dx8math.h"
#include "win/types.h"

class CQelValueBase;
class CSkinButton;
class QFont;
class QWidget;
class velmEngineDoor;

class velmValueControls {
 public:
  enum Kind { kLabel, kSlider, kCheckBox, kComboBox, kStringEdit, kColourButton, kVectorEdit, kKinds };
  static constexpr int kFirstId = 50000;
  static constexpr int kLastId = 55000;
  static constexpr int kTextLimit = 255;

  // notify runs when the operator changes a control (never while a value is being shown).
  velmValueControls(QWidget* parent, std::function<void(QWidget* control)> notify);
  ~velmValueControls();
  velmValueControls(const velmValueControls&) = delete;
  velmValueControls& operator=(const velmValueControls&) = delete;

  // The control kind that shows the value, or -1 for a value without one (media slots).
  static int KindOf(const CQelValueBase* value);
  static Kind KindOf(const QWidget* control);
  // 0 for x <= 0, 255 for x >= 1, else x * 255 + 0.5 truncated.
  static int ColourByte(float x);

  // What a control shows of a value at a pos, copied from the value.
  struct Reading {
    CQelValueBase* value = nullptr;
    float number = 0.0f;          // a float
    BYTE index = 255;             // an enum's selection
    D3DXCOLOR colour{0, 0, 0, 0};  // a colour
    QString text;                 // a string
    D3DXVECTOR3 vector{0, 0, 0};  // a vector
  };
  // The value of pos, with the transition target when asked. The caller holds the door.
  static Reading Read(CQelValueBase* value, int pos, bool target);

  // A label button (radio kind) with the text at rect, unchecked and shown.
  CSkinButton* AcquireLabel(const QString& text, const QRect& rect);
  // The control for the reading's value at rect, showing the reading, enabled by the value's
  // available flag, shown.
  QWidget* Acquire(const Reading& reading, const QRect& rect);
  // Hides the control: it is free for the next Acquire of its kind.
  void Release(QWidget* control);

  // Shows the reading in the control of its value.
  void Show(QWidget* control, const Reading& reading);
  // Puts what the control holds into the value at pos, through the engine's door (null: a
  // value no frame reads).
  static void Apply(QWidget* control, CQelValueBase* value, int pos, velmEngineDoor* door);

  // The id the next new control gets.
  int GetNextId() const { return m_iNextId; }
  const std::vector<QWidget*>& GetPool(Kind kind) const { return m_pool[kind]; }

 private:
  QWidget* Create(Kind kind, const QRect& rect, const Reading& reading);
  QWidget* TakeFree(Kind kind);
  // An operator's change of the control, passed on unless a value is being shown.
  void Notify(QWidget* control);

  QWidget* m_pParent;
  std::function<void(QWidget*)> m_notify;
  std::vector<QWidget*> m_pool[kKinds];
  int m_iNextId = kFirstId;
  bool m_bShowing = false;
};
