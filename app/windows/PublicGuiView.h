// The public controller: the right half of the take-player window. Three slots hold values of
// any layers side by side for playing live; the tap button and the tempo display with its +1
// and -1 buttons set the tempo. The slots are stored in every scene snapshot.
#pragma once

#include <QWidget>
#include <map>

#include "mfc/carchive.h"
#include "mfc/cstring.h"
#include "velmSkinPane.h"
#include "velmTapTempo.h"
#include "velmValueControls.h"
#include "win/types.h"

class CQelALTShortCutBaseManager;
class CQelRenderEngine;
class CQelValueBase;
class CSkinButton;

struct CPublicSlot {
  BYTE classType = 0;  // 0 render layer, 1 mixer
  CString layerName;
  CString valueName;
  CQelValueBase* value = nullptr;
  QWidget* control = nullptr;
};

class CPublicGuiView : public velmSkinPane {
 public:
  static constexpr int kSlots = 3;
  static constexpr BYTE kEmpty = 255;
  static constexpr int kAssignIds[kSlots] = {1056, 1043, 1044};
  static constexpr int kTapId = 1010;
  static constexpr int kTempoUpId = 1073;
  static constexpr int kTempoDownId = 1074;

  explicit CPublicGuiView(QWidget* parent);
  ~CPublicGuiView() override;

  // The engine whose layers the slots find and whose tempo the taps set (null: the output
  // view's).
  void SetEngine(CQelRenderEngine* engine);
  CQelRenderEngine* GetEngine() const;

  // Places the six buttons for the window's width.
  void Layout();
  // Puts the value (of the main frame's current layer) into slot k; nothing without a value.
  void AssignSlot(int k, CQelValueBase* value);
  void ClearSlots();
  // Shows the value (every slot's for null) again at the working pos, with transition targets.
  void Refresh(CQelValueBase* value);
  // The three slots. Loading with skip reads the block and changes nothing.
  bool Serialize(bool skip, CArchive& ar);
  // A block without slots: stored as three empty markers; a stored block is read and dropped.
  // Throws CArchiveException on a block cut short.
  static void SerializeEmpty(CArchive& ar);

  // The tempo display: what it shows is the tempo the output runs at.
  void SetBpm(int bpm);
  int GetBpm() const { return m_tempo.GetBpm(); }
  void OnTap();
  void OnTempoUp();
  void OnTempoDown();

  const CPublicSlot* GetSlot(int k) const { return m_pSlot[k]; }
  CSkinButton* GetButton(int id) const;
  velmTapTempo& GetTapTempo() { return m_tempo; }
  const velmValueControls& GetControls() const { return m_controls; }
  static QRect SlotControlRect(int k) { return QRect(132, 6 + 26 * k, 293 - 132, 26); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct StoredSlot {
    bool used = false;
    BYTE classType = 0;
    CString layer, group;
    BYTE index = 0;
  };
  static void ReadBlock(CArchive& ar, StoredSlot (&stored)[kSlots]);
  void DeleteSlot(int k);
  void CreateSlot(int k, BYTE classType, const char* layerName, CQelValueBase* value);
  void OnControl(QWidget* control);
  void RepaintTempo();

  CPublicSlot* m_pSlot[kSlots] = {nullptr, nullptr, nullptr};
  velmValueControls m_controls;
  std::map<const QWidget*, int> m_slotOf;
  CQelRenderEngine* m_pEngine = nullptr;
  velmTapTempo m_tempo;
  CSkinButton* m_pAssign[kSlots] = {nullptr, nullptr, nullptr};
  CSkinButton* m_pTap = nullptr;
  CSkinButton* m_pTempoUp = nullptr;
  CSkinButton* m_pTempoDown = nullptr;
};
