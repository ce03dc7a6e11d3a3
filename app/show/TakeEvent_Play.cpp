// Playing an event into the show's output; the record itself is in TakeEvent.cpp.
#include "DX8ArcBall.h"
#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelValueBase.h"
#include "TakeEvent.h"
#include "mfc/cfile.h"
#include "velmShow.h"

namespace {

// The state in take order.
struct ArcBallState {
  // The fields are written to a take body in this order, so reordering them changes the bytes of
  // every arc-ball record.
  float lastX;
  float lastY;
  D3DXMATRIX rotation;
  D3DXMATRIX rotationDelta;
  D3DXMATRIX translation;
  D3DXMATRIX translationDelta;
  int dragging;
};
// Ties the record size to the constant TakeEvent declares, so changing a field or matrix size
// fails the build rather than misreading stored records.
static_assert(sizeof(ArcBallState) == TakeEvent::kArcBallStateBytes);

}  // namespace

void TakeEvent::SaveArcBallState(const CDX8ArcBall& arcBall, CFile& body) {
  const ArcBallState state{arcBall.m_fLastScreenX,   arcBall.m_fLastScreenY,        arcBall.m_matRotation,
                           arcBall.m_matRotationDelta, arcBall.m_matTranslation, arcBall.m_matTranslationDelta,
                           arcBall.m_bDrag};
  // The struct's bytes are written raw, padding included, in the program's own memory layout.
  body.Write(&state, sizeof(state));
}

void TakeEvent::LoadArcBallState(CDX8ArcBall& arcBall, CFile& body) {
  ArcBallState state;
  // A short read leaves the arc ball exactly as it was; nothing is applied in part.
  if (body.Read(&state, sizeof(state)) != sizeof(state)) return;
  arcBall.m_fLastScreenX = state.lastX;
  arcBall.m_fLastScreenY = state.lastY;
  arcBall.m_matRotation = state.rotation;
  arcBall.m_matRotationDelta = state.rotationDelta;
  arcBall.m_matTranslation = state.translation;
  arcBall.m_matTranslationDelta = state.translationDelta;
  arcBall.m_bDrag = state.dragging;
}

void TakeEvent::Play(velmShow* show) {
  if (!show) return;
  // A scene event has no body to read; fromTake true sends the recall to pos 0 and only logs a
  // failure.
  if (m_byType == kScene) {
    show->RecallScene(m_byIndex, true);
    return;
  }
  CQelRenderEngine* engine = show->GetEngine();
  if (!engine || !m_pBody) return;
  // Rewinding lets the same event be played again from the start of its body.
  m_pBody->SeekToBegin();
  CArchive ar(m_pBody.get(), CArchive::load);
  try {
    switch (m_byType) {
      case kEngine:
        engine->Serialize(0, ar);
        break;
      case kValue: {
        CQelALTShortCutBaseManager* layer = nullptr;
        // m_byMixer picks whether the layer name is looked up among mixers or among render layers.
        if (m_byMixer) layer = engine->QueryMixer(m_strLayer);
        else layer = engine->QueryRender(m_strLayer);
        CQelParameter* group = layer ? layer->QueryParameter(m_strGroup) : nullptr;
        CQelValueBase* value = group ? group->GetVariable(m_byIndex) : nullptr;
        // A missing layer, group or value index skips the event without touching the engine.
        if (!value) break;
        value->Serialize(0, ar);
        // A value on the public controller shows its loaded state at once.
        if (value->GetPublicIndex() != 255) {
          value->PropertyLerp(0, 1.0f);
          // 255 is the same number velmPublicSlots uses for an empty slot.
          value->SetPublicIndex(255);
        }
        break;
      }
      case kLayer:
        if (m_byMixer) {
          if (CQelMixerBase* mixer = engine->QueryMixer(m_strLayer)) mixer->Serialize(0, ar);
        } else if (CQelRenderBase* render = engine->QueryRender(m_strLayer)) {
          render->Serialize(0, ar);
        }
        break;
      case kArcBall:
        // The arc ball is read as raw bytes straight from the body, matching the raw write in
        // SaveArcBallState.
        if (CDX8ArcBall* arcBall = engine->GetArcBall()) LoadArcBallState(*arcBall, *m_pBody);
        break;
      default:
        break;
    }
  } catch (const CException&) {
    // A body that does not hold what its type says changes nothing more.
  }
}
