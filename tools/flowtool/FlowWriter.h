// Writes a parsed description as a flow file in the archive format the engine reads.
#pragma once

#include <string>

#include "FlowDescription.h"

// Writes to a temporary file beside path and renames it into place, so that a failed run never
// leaves a half-written flow file. False with the reason in error.
bool WriteFlowFile(const FlowDescription& description, const std::string& path, std::string& error);
