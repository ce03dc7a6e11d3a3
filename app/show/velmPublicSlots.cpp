/*
 * Keeps the public controller's three slots, each naming a value by layer class, layer name and
 * the value itself. Assign and Clear keep every value's public index on a slot that still holds
 * it. Serialize writes a marker and identifying fields for each slot. On loading, ReadBlock reads
 * the whole block before anything is cleared, and each entry is then found again through the
 * engine.
 */
#include "velmPublicSlots.h"

#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelValueBase.h"

void velmPublicSlots::Assign(int k, BYTE classType, const char* layerName, CQelValueBase* value) {
  if (k < 0 || k >= kSlots || !value) return;
  // Clearing first releases the old value's public index, or hands it to another slot that holds
  // the same value.
  Clear(k);
  Slot& slot = m_slots[k];
  slot.used = true;
  // Any nonzero class type is stored as 1, so a saved block only ever holds 0 or 1.
  slot.classType = classType != 0 ? 1 : 0;
  slot.layerName = layerName;
  slot.valueName = value->GetPropertyName();
  slot.value = value;
}

void velmPublicSlots::Clear(int k) {
  if (k < 0 || k >= kSlots || !m_slots[k].used) return;
  CQelValueBase* value = m_slots[k].value;
  m_slots[k] = Slot{};
  if (!value) return;
  // Another slot holding the same value keeps it public under its own index.
  int other = -1;
  for (int j = 0; j < kSlots; ++j)
    if (m_slots[j].used && m_slots[j].value == value) other = j;
  if (other < 0)
    value->SetPublicIndex(kEmpty);
  else if (value->GetPublicIndex() == k)
    value->SetPublicIndex(static_cast<BYTE>(other));
}

void velmPublicSlots::ClearAll() {
  for (int k = 0; k < kSlots; ++k) Clear(k);
}

void velmPublicSlots::Serialize(CArchive& ar, bool skip, CQelRenderEngine* engine) {
  if (ar.IsStoring()) {
    for (int k = 0; k < kSlots; ++k) {
      const Slot& slot = m_slots[k];
      // A slot whose value has no owner group is written as empty.
      CQelParameter* group = slot.used && slot.value ? slot.value->GetOwnerParameter() : nullptr;
      if (!group) {
        ar << kEmpty;
        continue;
      }
      ar << static_cast<BYTE>(k);
      // Storing also marks the value public under k, which changes the value, not just the
      // archive.
      slot.value->SetPublicIndex(static_cast<BYTE>(k));
      ar << slot.classType;
      ar << slot.layerName;
      ar << CString(group->GetParameterCaption());
      // The value's position within its group; loading finds it again through GetVariable with
      // this index.
      ar << static_cast<BYTE>(group->GetIndex(slot.value));
    }
    return;
  }
  Stored entries[kSlots];
  ReadBlock(ar, entries);
  if (skip) return;
  // Old slots are cleared only after the block has been read whole, so an archive exception leaves
  // them untouched.
  ClearAll();
  for (int k = 0; k < kSlots; ++k) {
    const Stored& e = entries[k];
    if (!e.used || !engine) continue;
    CQelALTShortCutBaseManager* layer = e.classType != 0 ? static_cast<CQelALTShortCutBaseManager*>(engine->QueryMixer(e.layer))
                                                          : static_cast<CQelALTShortCutBaseManager*>(engine->QueryRender(e.layer));
    CQelParameter* group = layer ? layer->QueryParameter(e.group) : nullptr;
    CQelValueBase* value = group ? group->GetVariable(e.index) : nullptr;
    if (!value) continue;
    Assign(k, e.classType, e.layer, value);
    value->SetPublicIndex(static_cast<BYTE>(k));
  }
}

void velmPublicSlots::ReadBlock(CArchive& ar, Stored (&stored)[kSlots]) {
  for (int k = 0; k < kSlots; ++k) {
    BYTE marker = kEmpty;
    ar >> marker;
    // A marker that is not this slot's number, as kEmpty is, means no fields follow for this slot.
    if (marker != k) continue;
    Stored& slot = stored[k];
    slot.used = true;
    ar >> slot.classType >> slot.layer >> slot.group >> slot.index;
  }
}

void velmPublicSlots::SerializeEmpty(CArchive& ar) {
  if (ar.IsStoring()) {
    for (int k = 0; k < kSlots; ++k) ar << kEmpty;
    return;
  }
  Stored ignored[kSlots];
  ReadBlock(ar, ignored);
}
