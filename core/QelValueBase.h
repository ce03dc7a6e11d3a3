// One named setting of a layer, a mixer or the engine, kept once per pos (0 output, 1 preview).
// The fields are public data: plug-ins, the property editor and the public controller read and
// write them directly every frame.
#pragma once

#include <atomic>

#include "QelALTShortCutBaseManager.h"
#include "mfc/carchive.h"

class CQelParameter;

class CQelValueBase : public CQelALTShortCutBaseManager {
  friend class CQelParameter;

 public:
  ~CQelValueBase() override;
  virtual void PropertyLerp(int pos, float factor);
  // Loading with pos kReadThrough reads the record without applying it, so a whole state can be
  // checked before any of it changes a pos.
  static constexpr int kReadThrough = -1;
  virtual bool Serialize(int pos, CArchive& ar);

  CQelParameter* GetOwnerParameter() const { return m_pOwnerParameter; }
  BYTE GetVariableType() const { return m_byType; }
  BYTE GetVariableSubType() const { return m_bySubType; }

  // The marks are set where a value changes and taken by the frame that acts on them; a frame
  // that tests and then clears could drop a mark set in between, so it takes the mark at once.
  bool IsChange(int pos) const { return m_byChange[pos & 1] != 0; }
  void ClearChangeFlag(int pos) { m_byChange[pos & 1] = 0; }
  void MarkChange(int pos) {
    m_byChange[pos & 1] = 1;
    ++s_uChangeCount;
  }
  bool TakeChange(int pos) { return m_byChange[pos & 1].exchange(0) != 0; }
  // Counts every change mark of every value: the output is drawn again when it moves, even
  // while nothing is shown that would draw the change.
  static unsigned GetChangeCount() { return s_uChangeCount.load(); }

  void SetNotifyWhenSamevalue(bool notify) { m_bNotifyWhenSameValue = notify; }
  bool IsAvailable() const { return m_bAvailable; }
  void SetAvailable(bool available) { m_bAvailable = available; }
  // A scene or take loaded in the frame (an export) sets the index there.
  BYTE GetPublicIndex() const {
    CheckEngineRead("a value's public index read");
    return m_byPublicIndex;
  }
  void SetPublicIndex(BYTE index) {
    CheckEngineChange("a value's public index changed");
    m_byPublicIndex = index;
  }
  bool IsPublic() const { return GetPublicIndex() != 255; }

  const char* GetPropertyName() const { return m_strPropertyName; }
  void SetPropertyName(const char* name) { m_strPropertyName = name; }

  CQelParameter* m_pOwnerParameter = nullptr;
  BYTE m_byType;
  BYTE m_bySubType;
  std::atomic<BYTE> m_byChange[2] = {0, 0};
  bool m_bNotifyWhenSameValue = false;
  bool m_bAvailable = true;
  BYTE m_byPublicIndex = 255;
  CString m_strPropertyName;

 protected:
  CQelValueBase(BYTE type, BYTE subType);
  static std::atomic<unsigned> s_uChangeCount;
  // The byte every record except the communication value's starts with; read through, it is
  // not kept.
  void SerializePublicIndex(int pos, CArchive& ar);

 private:
  void SetOwnerParameter(CQelParameter* owner) { m_pOwnerParameter = owner; }
};
