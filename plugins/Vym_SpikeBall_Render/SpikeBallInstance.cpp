/*
 * Construction and destruction need nothing beyond the members' own initialisers.
 */
#include "SpikeBallInstance.h"

CSpikeBallInstance::CSpikeBallInstance() = default;
CSpikeBallInstance::~CSpikeBallInstance() = default;
