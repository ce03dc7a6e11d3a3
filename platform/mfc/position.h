// POSITION: the opaque place of an element in a list or map, as the MFC containers hand it out.
#pragma once

#include <cstdint>

struct PositionTag;
using POSITION = PositionTag*;

// What a map's GetStartPosition returns before the first GetNextAssoc.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<std::intptr_t>(-1)))
