/*
 * Keeps the display list of an SWF movie by replaying place and remove commands. Rebuild replays a
 * timeline from frame 0, Apply plays one frame's commands, and Instantiate gives each sprite
 * character its own nested timeline state. Step and StepChildren advance the sprites depth first.
 * Every public call resets m_budget, which caps how many sprite states that call may create.
 * m_movie must outlive the list, because every state points into its timelines.
 */
#include "swf/SWFDisplayList.h"

#include <algorithm>

namespace swf {

CSWFDisplayList::CSWFDisplayList(const SWFMovie& movie) : m_movie(movie) {
  m_root.timeline = &m_movie.root;
  Rewind();
}

void CSWFDisplayList::Rewind() {
  m_budget = kMaxNewSpritesPerStep;
  Rebuild(m_root, 0, 0);
  // m_stopped follows the stop flag of whichever frame the root has just reached.
  m_stopped = m_movie.root.frames[0].stop;
}

void CSWFDisplayList::GotoFrame(int frame) {
  frame = std::clamp(frame, 0, TotalFrames() - 1);
  m_budget = kMaxNewSpritesPerStep;
  if (frame < m_root.frame) {
    Rebuild(m_root, frame, 0);
  } else {
    // Going forward, only the root's intermediate frames are applied; the sprites already on the
    // list are not stepped.
    for (int f = m_root.frame + 1; f <= frame; ++f) Apply(m_root, f, 0);
    m_root.frame = frame;
  }
  m_stopped = m_movie.root.frames[frame].stop;
}

void CSWFDisplayList::Forward() {
  m_budget = kMaxNewSpritesPerStep;
  // Sprites step first, even while the root is held by a stop or sits on its last frame.
  StepChildren(m_root, 0);
  if (m_stopped || m_root.frame + 1 >= TotalFrames()) return;
  ++m_root.frame;
  Apply(m_root, m_root.frame, 0);
  m_stopped = m_movie.root.frames[m_root.frame].stop;
}

void CSWFDisplayList::Rebuild(SWFTimelineState& state, int frame, int nesting) {
  state.objects.clear();
  for (int f = 0; f <= frame; ++f) Apply(state, f, nesting);
  state.frame = frame;
}

void CSWFDisplayList::Instantiate(SWFInstance& inst, int nesting) {
  inst.sprite.reset();
  const auto* sprite = std::get_if<SWFSprite>(m_movie.Find(inst.characterId));
  // Only sprite characters get a timeline. A new sprite state is refused when it would sit at
  // nesting 16 or deeper, or when this call's budget is used up. In those cases the instance is
  // still placed, just without a playing timeline.
  if (!sprite || nesting + 1 >= kMaxSpriteNesting || m_budget <= 0) return;
  --m_budget;
  inst.sprite = std::make_unique<SWFTimelineState>();
  inst.sprite->timeline = &sprite->timeline;
  // The nested Rebuild can create more sprites, and each of them draws on the same budget.
  Rebuild(*inst.sprite, 0, nesting + 1);
}

void CSWFDisplayList::Apply(SWFTimelineState& state, int frame, int nesting) {
  for (const SWFPlaceCommand& c : state.timeline->frames[frame].commands) {
    if (c.remove) {
      state.objects.erase(c.depth);
      continue;
    }
    auto it = state.objects.find(c.depth);
    // A move changes only the fields the command carries. A new character restarts the instance's
    // sprite from its first frame, and clipDepth keeps its value.
    if (c.move && it != state.objects.end()) {
      SWFInstance& inst = it->second;
      if (c.hasMatrix) inst.matrix = c.matrix;
      if (c.hasColorTransform) inst.colorTransform = c.colorTransform;
      if (c.hasCharacter && c.characterId != inst.characterId) {
        inst.characterId = c.characterId;
        Instantiate(inst, nesting);
      }
      continue;
    }
    if (!c.hasCharacter) continue;  // moving what is not there
    // A placement on a depth that is already taken, and a move of a missing depth that carries a
    // character, both put a new instance there with default matrix and colour transform.
    SWFInstance inst;
    inst.characterId = c.characterId;
    if (c.hasMatrix) inst.matrix = c.matrix;
    if (c.hasColorTransform) inst.colorTransform = c.colorTransform;
    inst.clipDepth = c.clipDepth;
    Instantiate(inst, nesting);
    state.objects[c.depth] = std::move(inst);
  }
}

void CSWFDisplayList::StepChildren(SWFTimelineState& state, int nesting) {
  for (auto& [depth, inst] : state.objects)
    if (inst.sprite) Step(*inst.sprite, nesting + 1);
}

void CSWFDisplayList::Step(SWFTimelineState& state, int nesting) {
  StepChildren(state, nesting);
  int count = static_cast<int>(state.timeline->frames.size());
  // A timeline of zero or one frame never advances.
  if (count <= 1) return;
  if (state.frame + 1 >= count) {
    // After the last frame the sprite loops: it is rebuilt from frame 0.
    Rebuild(state, 0, nesting);
  } else {
    ++state.frame;
    Apply(state, state.frame, nesting);
  }
}

}  // namespace swf
