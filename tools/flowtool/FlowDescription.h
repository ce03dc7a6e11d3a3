// The readable description of a layer tree that flowtool turns into a flow file.
//
//   # a comment
//   identify "ADEMO-0001"                  the identification text (optional, once)
//   mixer SoftBlur_Mixer "Blur" 1          a mixer of the root, display number 1
//     mixer SoftBlur_Mixer "Inner" 2       a mixer inside it (deeper indentation)
//       layer Vym_Texture_Render "Tex" 3   a render layer of "Inner"
//     layer Vym_Dust_Render "Dust" 4      a render layer of "Blur"
//   global Vym_Background_Render "BG" 5    an engine-global render layer (top level only)
//
// Each entry names the plug-in library (a plain name in DLLs/), the instance name and the display
// number. Words with blanks are written in double quotes (\" and \\ inside). Indentation is made
// of spaces; a line indented deeper than a mixer belongs to it. Within a mixer, child mixers come
// before layers, as they are stored.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

struct FlowEntry {
  std::string plugIn;
  std::string instance;
  std::int32_t displayNo = 0;
  int line = 0;
};

struct FlowMixer;

struct FlowLevel {
  std::list<FlowMixer> mixers;  // a list: parsing keeps pointers to levels while it adds more
  std::vector<FlowEntry> layers;
};

struct FlowMixer {
  FlowEntry entry;
  FlowLevel content;
};

struct FlowDescription {
  std::string identify;
  FlowLevel root;
  std::vector<FlowEntry> globals;
};

// Parses a description; false with "LINE: why" in error when it is not one, or when it breaks a
// rule the flow loader enforces (counts, nesting, plug-in names).
bool ParseFlowDescription(const std::string& text, FlowDescription& out, std::string& error);
