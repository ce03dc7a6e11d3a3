// The display list of the root timeline and of every sprite instance on it, stepped frame by
// frame. Sprites play their own timelines (looping) one frame per step of the root; a stop action
// holds only the root.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "swf/SWFMovie.h"

namespace swf {

struct SWFTimelineState;

struct SWFInstance {
  uint16_t characterId = 0;
  SWFMatrix matrix;
  SWFColorTransform colorTransform;
  uint16_t clipDepth = 0;
  std::unique_ptr<SWFTimelineState> sprite;  // the playing timeline of a sprite character
};

struct SWFTimelineState {
  const SWFTimeline* timeline = nullptr;
  int frame = 0;
  std::map<uint16_t, SWFInstance> objects;  // by depth, drawn from the lowest
};

// Sprites placing themselves (directly or through others) stop growing at this depth.
constexpr int kMaxSpriteNesting = 16;
// Sprite instances one step may create; self-placing sprites would otherwise multiply without end.
constexpr int kMaxNewSpritesPerStep = 10000;

class CSWFDisplayList {
 public:
  explicit CSWFDisplayList(const SWFMovie& movie);

  void Rewind();
  // Frames outside the movie are clamped to its first or last frame. Going back rebuilds the
  // list from the first frame; going forward applies the frames in between without stepping
  // the sprites.
  void GotoFrame(int frame);
  // The next frame of the root unless a stop action holds it or it is the last; the sprites on
  // the list step either way.
  void Forward();

  int CurrentFrame() const { return m_root.frame; }
  int TotalFrames() const { return static_cast<int>(m_movie.root.frames.size()); }
  bool Stopped() const { return m_stopped; }
  const SWFTimelineState& Root() const { return m_root; }

 private:
  void Rebuild(SWFTimelineState& state, int frame, int nesting);
  void Apply(SWFTimelineState& state, int frame, int nesting);
  void Step(SWFTimelineState& state, int nesting);
  void StepChildren(SWFTimelineState& state, int nesting);
  void Instantiate(SWFInstance& inst, int nesting);

  const SWFMovie& m_movie;
  SWFTimelineState m_root;
  bool m_stopped = false;
  int m_budget = 0;  // sprite instances the running step may still create
};

}  // namespace swf
