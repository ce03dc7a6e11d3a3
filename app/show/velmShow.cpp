#include "velmShow.h"

#include <cstdio>

#include "DIBImage.h"
#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelValueBase.h"
#include "SceneBank.h"
#include "Take.h"
#include "mfc/cmemfile.h"
#include "velmEngineDoor.h"
#include "velmFileReport.h"
#include "velmStringTable.h"

namespace {

velmShow* g_pShow = nullptr;

}  // namespace

velmShow* velmGetShow() { return g_pShow; }
void velmSetShow(velmShow* show) { g_pShow = show; }

velmShow::velmShow(velmEngineDoor* door, CQelRenderEngine* engine, QObject* parent)
    : QObject(parent), m_pDoor(door), m_pSceneBank(std::make_unique<SceneBank>()), m_pTake(std::make_unique<Take>(this)) {
  SetEngine(engine);
}

velmShow::~velmShow() {
  if (g_pShow == this) g_pShow = nullptr;
}

void velmShow::SetEngine(CQelRenderEngine* engine) {
  if (engine == m_pEngine) return;
  m_pEngine = engine;
  m_tempo.SetEngine(engine);
  m_selection.SetEngine(engine);
}

TakeData* velmShow::GetTakeData() const { return m_pTake->GetData(); }

// ---------------------------------------------------------------------------------------------
// Scenes

namespace {

// Reads a scene snapshot through without applying any of it: the public block, the engine
// state record and the layer selection, with nothing left over.
bool SnapshotReadsWhole(CMemFile& snapshot, CQelRenderEngine& engine, velmLayerSelection& selection) {
  snapshot.SeekToBegin();
  bool whole = false;
  try {
    CArchive ar(&snapshot, CArchive::load);
    velmPublicSlots::SerializeEmpty(ar);
    whole = engine.Serialize(CQelValueBase::kReadThrough, ar);
    if (whole) selection.Serialize(ar, false);
    whole = whole && ar.GetBytesLeft() == 0;
  } catch (const CArchiveException&) {
    whole = false;
  }
  snapshot.SeekToBegin();
  return whole;
}

}  // namespace

bool velmShow::StoreScene(int slot) {
  CQelRenderEngine* engine = m_pEngine;
  if (!engine || slot < 0 || slot >= SceneBank::kSlots) return false;
  const bool play = IsPlayMode();
  try {
    // The scene is what the show was as the store was asked for, taken before the thumbnail.
    // Clicks and keys that come while the grab waits for a frame are handled after the store,
    // so a recall pressed right after it finds the slot stored.
    CMemFile scene(1024);
    {
      velmEngineDoor::Hold hold(m_pDoor, "store a scene");
      if (play) {
        // The thumbnail is taken of pos 1: in play mode it shows the output first.
        CMemFile copy(1024);
        CArchive store(&copy, CArchive::store);
        engine->Serialize(0, store);
        store.Close();
        copy.SeekToBegin();
        CArchive load(&copy, CArchive::load);
        engine->Serialize(1, load);
      }
      engine->SetTransitionType(GetTransitionType(), GetTransitionTime());
      CArchive ar(&scene, CArchive::store);
      m_publicSlots.Serialize(ar, false, engine);
      engine->Serialize(play ? 0 : 1, ar);
      m_selection.Serialize(ar, true);
      ar.Close();
    }
    // The grab waits for the render thread: never under the door. The frame writes a picture
    // of the store's own, which nothing the UI thread does meanwhile can free or repaint from;
    // the slot's thumbnail is replaced here, on the UI thread, once the grab is done.
    CDIBImage grabbed;
    if (!m_grabThumbnail || !m_grabThumbnail(&grabbed)) return false;
    // An export's recall reads the slots in its frame.
    velmEngineDoor::Hold hold(m_pDoor, "store a scene");
    SceneSlot& stored = m_pSceneBank->GetSlot(slot);
    CDIBImage* thumbnail = stored.GetThumbnail(true);
    if (grabbed.IsCreated()) thumbnail->CopyFrom(grabbed);
    stored.GetFile(true)->Write(scene.GetData(), static_cast<UINT>(scene.GetLength()));
  } catch (const CException&) {
    // The slot may hold the new picture by now: the grid shows what it holds.
    emit sceneBankChanged(slot);
    return false;
  }
  m_pSceneBank->SetChanged(true);
  if (play) {
    velmEngineDoor::Hold hold(m_pDoor, "store a scene");
    engine->AllHide(1);
  }
  emit sceneBankChanged(slot);
  return true;
}

bool velmShow::RecallScene(int slot, bool fromTake) {
  CQelRenderEngine* engine = m_pEngine;
  if (!engine || !m_pSceneBank->IsUsed(slot)) return false;
  // During an export this runs on the render thread within its frame, where the door lets it
  // through; nothing that shows is touched then.
  const bool exporting = GetTakeState() == kTakeExporting;
  const int pos = fromTake || IsPlayMode() ? 0 : 1;
  bool whole = false;
  CQelALTShortCutBaseManager* selected = nullptr;
  {
    velmEngineDoor::Hold hold(m_pDoor, "recall a scene");
    // A snapshot that does not read whole (damaged, or of another layer tree) is refused before
    // any of it reaches the engine, so the output stays as it was.
    CMemFile* snapshot = m_pSceneBank->GetSlot(slot).GetFile(false);
    whole = SnapshotReadsWhole(*snapshot, *engine, m_selection);
    if (whole) {
      CArchive ar(snapshot, CArchive::load);
      try {
        m_publicSlots.Serialize(ar, pos != 0 || exporting, engine);
        engine->Serialize(pos, ar);
        m_selection.Serialize(ar, !exporting, &selected);
      } catch (const CException&) {
        // Read whole above: nothing is left to fail here.
      }
    }
    if (whole && !exporting) {
      int type = 0;
      float time = 0.0f;
      engine->GetTransitionInformation(type, time);
      m_iTransitionType = type;
      m_fTransitionTime = time;
    }
  }
  if (!whole) {
    char what[64];
    std::snprintf(what, sizeof what, "Can not recall the scene of slot %d (F%d)", slot, slot % 12 + 1);
    // Take playback and the export go on: their recalls are logged, not shown.
    if (fromTake || exporting)
      velmLogFileFailure(what, m_pSceneBank->GetPath(), 0);
    else
      velmReportFileFailure(IDS_SCENE_RECALL_REFUSED, what, m_pSceneBank->GetPath(), 0);
    return false;
  }
  if (GetTakeState() == kTakeRecording && IsPlayMode()) GetTakeData()->AddSceneEvent(GetTime(), slot);
  if (exporting) return true;
  emit transitionChanged(GetTransitionType(), GetTransitionTime());
  if (pos == 0) emit publicSlotsChanged();
  SetCurrentLayer(selected);
  emit selectionChanged();
  emit sceneRecalled(slot, fromTake);
  return true;
}

void velmShow::ClearSceneSlot(int slot) {
  if (slot < 0 || slot >= SceneBank::kSlots) return;
  {
    // An export's recall reads the slots in its frame.
    velmEngineDoor::Hold hold(m_pDoor, "clear a scene");
    m_pSceneBank->ClearSlot(slot);
  }
  m_pSceneBank->SetChanged(true);
  emit sceneBankChanged(slot);
}

void velmShow::ReplaceSceneBank(SceneBank& loaded) {
  m_pSceneBank->Swap(loaded);
  emit sceneBankChanged(-1);
}

// ---------------------------------------------------------------------------------------------
// State

void velmShow::SetTakeState(BYTE state) {
  m_byTakeState = state;
  emit takeStateChanged(state);
}

void velmShow::SetTransition(int type, float time) {
  m_iTransitionType = type;
  m_fTransitionTime = time;
  emit transitionChanged(type, time);
}

void velmShow::SetPlayMode(bool on) {
  if (m_bPlayMode.exchange(on) == on) return;
  emit playModeChanged(on);
}

// ---------------------------------------------------------------------------------------------
// Tempo: the engine's tempo changes with the shown number.

void velmShow::SetBpm(int bpm) {
  {
    velmEngineDoor::Hold hold(m_pDoor, "set the tempo");
    m_tempo.SetBpm(bpm);
  }
  emit tempoChanged(GetBpm());
}

bool velmShow::Tap() { return Tap(velmTapTempo::Now()); }

bool velmShow::Tap(double seconds) {
  bool changed = false;
  {
    velmEngineDoor::Hold hold(m_pDoor, "tap the tempo");
    changed = m_tempo.Tap(seconds);
  }
  if (changed) emit tempoChanged(GetBpm());
  return changed;
}

bool velmShow::StepTempoUp() {
  bool changed = false;
  {
    velmEngineDoor::Hold hold(m_pDoor, "step the tempo");
    changed = m_tempo.StepUp();
  }
  if (changed) emit tempoChanged(GetBpm());
  return changed;
}

bool velmShow::StepTempoDown() {
  bool changed = false;
  {
    velmEngineDoor::Hold hold(m_pDoor, "step the tempo");
    changed = m_tempo.StepDown();
  }
  if (changed) emit tempoChanged(GetBpm());
  return changed;
}

// ---------------------------------------------------------------------------------------------
// Public slots

namespace {

// The layer whose group holds the value: a slot's edits and its stored entry name that layer.
CQelALTShortCutBaseManager* LayerOf(const CQelValueBase* value) {
  const CQelParameter* group = value ? value->GetOwnerParameter() : nullptr;
  return group ? group->GetOwner() : nullptr;
}

}  // namespace

void velmShow::AssignPublicSlot(int k, CQelValueBase* value) {
  if (k < 0 || k >= velmPublicSlots::kSlots || !value) return;
  CQelALTShortCutBaseManager* layer = LayerOf(value);
  if (!layer) layer = m_pCurrentLayer;
  if (!layer) return;
  {
    // The value the slot held loses its public index, which each frame's fade reads.
    velmEngineDoor::Hold hold(m_pDoor, "assign a public slot");
    m_publicSlots.Assign(k, layer->GetClassType() == 1 ? 1 : 0, layer->GetInstanceID(), value);
  }
  emit publicSlotsChanged();
}

void velmShow::ClearPublicSlots() {
  {
    velmEngineDoor::Hold hold(m_pDoor, "clear the public slots");
    m_publicSlots.ClearAll();
  }
  emit publicSlotsChanged();
}

void velmShow::SerializePublic(bool skip, CArchive& ar) {
  m_publicSlots.Serialize(ar, skip, m_pEngine);
  if (ar.IsLoading() && !skip) emit publicSlotsChanged();
}

// ---------------------------------------------------------------------------------------------
// Layer selection

void velmShow::SetCurrentLayer(CQelALTShortCutBaseManager* layer) {
  if (layer == m_pCurrentLayer) return;
  m_pCurrentLayer = layer;
  emit currentLayerChanged(layer);
}

void velmShow::SerializeSelection(CArchive& ar, bool apply) {
  CQelALTShortCutBaseManager* selected = nullptr;
  m_selection.Serialize(ar, apply, &selected);
  if (ar.IsLoading() && apply) {
    SetCurrentLayer(selected);
    emit selectionChanged();
  }
}

// ---------------------------------------------------------------------------------------------
// The media set's file

void velmShow::SetMediaSetFile(const char* path, bool saved) {
  m_strMediaSetPath = path ? path : "";
  m_bMediaSetSaved = saved;
  emit mediaSetFileChanged();
}
