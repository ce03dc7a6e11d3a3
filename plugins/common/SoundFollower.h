// The sound follower the layers' effects move by: a louder input is taken at once; otherwise
// the level dies away within half a second.
#pragma once

#include <algorithm>

inline float FollowSoundLevel(float level, float sound, float elapsed) {
  return sound > level ? sound : level * std::max(0.0f, 1.0f - 2.0f * elapsed);
}
