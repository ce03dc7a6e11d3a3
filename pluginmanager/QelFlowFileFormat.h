// The flow file (System/flow.dll) that names the plug-ins of the layer tree: what its reader and
// its writer agree on. Counts and nesting are bounded so that a damaged file cannot make the
// reader create objects without end or recurse until the stack runs out.
#pragma once

namespace qelflow {

// The first archive string of every flow file.
inline constexpr const char* kSignature = "196F929F-754A-4204-BB89-8C32A24D743E";

// Render layers of one mixer: fewer than this.
inline constexpr int kLayerLimit = 50;
// Child mixers of one level and engine-global layers: fewer than this as well.
inline constexpr int kMixerLimit = 50;
inline constexpr int kGlobalLimit = 50;
// Mixers inside mixers, the root's mixers being depth 1.
inline constexpr int kMaxDepth = 16;

}  // namespace qelflow
