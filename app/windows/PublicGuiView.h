// The public controller: the right half of the take-player window. It shows the show's three
// public slots (values of any layers side by side for playing live) with a control each, and the
// show's tempo with the tap button and its +1 and -1 buttons. The slots and the tempo are the
// show's; the pane follows its signals.
#pragma once

#include <QWidget>
#include <map>
#include <memory>

#include "mfc/carchive.h"
#include "mfc/cstring.h"
#include "SkinLayout.h"
#include "velmSkinPane.h"
#include "velmShow.h"
#include "velmValueControls.h"
#include "win/types.h"
#include "velmFrameServices.h"

class CQelALTShortCutBaseManager;
class CQelRenderEngine;
class CQelValueBase;
class CSkinButton;

class CPublicGuiView : public velmSkinPane {
 public:
  static constexpr int kSlots = velmPublicSlots::kSlots;
  static constexpr int kAssignIds[kSlots] = {1056, 1043, 1044};
  static constexpr int kTapId = 1010;
  static constexpr int kTempoUpId = 1073;
  static constexpr int kTempoDownId = 1074;

  // frame: what the pane asks of the main frame (none for a pane made alone). show: the show it
  // presents (null: the frame's; a pane made alone without either keeps one of its own).
  explicit CPublicGuiView(QWidget* parent, IvelmFrameServices* frame = nullptr, velmShow* show = nullptr);
  IvelmFrameServices* GetFrame() const { return m_pFrame; }
  velmShow* GetShow() const { return m_pShow; }
  ~CPublicGuiView() override;

  // Places the six buttons for the window's width.
  void Layout();
  // Asks the show to put the value (of the current layer) into slot k; nothing without a value.
  void AssignSlot(int k, CQelValueBase* value);
  void ClearSlots();
  // Shows the value (every slot's for null) again at the working pos, with transition targets.
  void Refresh(CQelValueBase* value);

  // The tempo display: what it shows is the tempo the output runs at.
  void SetBpm(int bpm);
  int GetBpm() const { return m_pShow->GetBpm(); }
  void OnTap();
  void OnTempoUp();
  void OnTempoDown();

  // Slot k of the show (null when empty) and the control that shows it here.
  const velmPublicSlots::Slot* GetSlot(int k) const;
  QWidget* GetSlotControl(int k) const { return k >= 0 && k < kSlots ? m_pControl[k] : nullptr; }
  CSkinButton* GetButton(int id) const;
  const velmValueControls& GetControls() const { return m_controls; }
  static QRect SlotControlRect(int k) {
    return QRect(132, skin::kPcSlotY + 26 * k, skin::kPcSlotRight - 132, 26);
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  IvelmFrameServices* m_pFrame = nullptr;
  std::unique_ptr<velmShow> m_pOwnShow;
  velmShow* m_pShow = nullptr;
  // The controls follow the show's slots: one per used slot, for the value it holds.
  void FollowSlots();
  void ReleaseControl(int k);
  void OnControl(QWidget* control);
  void RepaintTempo();

  QWidget* m_pControl[kSlots] = {nullptr, nullptr, nullptr};
  CQelValueBase* m_pShown[kSlots] = {nullptr, nullptr, nullptr};
  velmValueControls m_controls;
  std::map<const QWidget*, int> m_slotOf;
  CSkinButton* m_pAssign[kSlots] = {nullptr, nullptr, nullptr};
  CSkinButton* m_pTap = nullptr;
  CSkinButton* m_pTempoUp = nullptr;
  CSkinButton* m_pTempoDown = nullptr;
};
