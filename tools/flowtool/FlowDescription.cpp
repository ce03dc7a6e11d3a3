/*
 * Parses the indented text description of a layer tree into a FlowDescription, one line at a time.
 * Each line is split into words. An identify line sets the identification text, and each mixer,
 * layer or global entry has its plug-in name and display number checked before it is attached to a
 * parent chosen by indentation. A stack of open mixers, each holding its indentation, its nesting
 * depth and the level it fills, decides that parent. The format's count and nesting limits are
 * checked as entries are added, and the first broken rule ends parsing with its line number.
 */
#include "FlowDescription.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "QelFlowFileFormat.h"
#include "QelPlugInManager.h"
#include "mfc/cstring.h"

namespace {

// Splits a line into words; quoted words keep their blanks. False on an unclosed quote.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& why) {
  std::size_t i = 0;
  while (i < line.size()) {
    // A carriage return counts as a blank, so lines ending in CRLF split the same as LF lines.
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          word += line[i++];
          continue;
        }
        word += c;
      }
      if (!closed) {
        why = "unclosed quote";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return true;
}

bool ParseNumber(const std::string& word, std::int32_t& value) {
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  // Parsing is decimal. A trailing character such as in "3x" leaves end short of the terminator,
  // and 3000000000 fails the range check.
  const long long v = std::strtoll(word.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

// One open parent: the indentation of its line, its nesting depth and the level that takes its
// children.
struct Open {
  int indent;
  int depth;
  FlowLevel* level;
};

}  // namespace

bool ParseFlowDescription(const std::string& text, FlowDescription& out, std::string& error) {
  // The output is reset first, so a failed parse never mixes with earlier contents.
  out = FlowDescription();
  // The root uses indentation -1, so no line can pop it and every entry always finds a parent.
  std::vector<Open> open{{-1, 0, &out.root}};
  bool identified = false;
  int lineNo = 0;
  std::size_t start = 0;
  auto fail = [&](const std::string& why) {
    error = std::to_string(lineNo) + ": " + why;
    return false;
  };

  // The <= keeps a last line that has no newline. Text ending in a newline yields one final empty
  // line, which is skipped.
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() + 1 : end + 1;
    ++lineNo;

    int indent = 0;
    while (indent < static_cast<int>(line.size()) && line[static_cast<std::size_t>(indent)] == ' ') ++indent;
    // Only leading tabs are rejected. Tabs between words are blanks to SplitWords.
    if (indent < static_cast<int>(line.size()) && line[static_cast<std::size_t>(indent)] == '\t')
      return fail("indent with spaces, not tabs");
    std::vector<std::string> words;
    std::string why;
    if (!SplitWords(line, words, why)) return fail(why);
    // Blank lines and lines whose first word starts with # are skipped.
    if (words.empty() || words[0][0] == '#') continue;

    const std::string& kind = words[0];
    if (kind == "identify") {
      if (words.size() != 2) return fail("identify takes one text");
      if (identified) return fail("identify stands once");
      if (indent != 0) return fail("identify stands at the top level");
      out.identify = words[1];
      identified = true;
      continue;
    }
    if (kind != "mixer" && kind != "layer" && kind != "global")
      return fail("unknown word \"" + kind + "\" (mixer, layer, global or identify)");
    if (words.size() != 4) return fail(kind + " takes a plug-in name, an instance name and a display number");

    FlowEntry entry;
    entry.plugIn = words[1];
    entry.instance = words[2];
    entry.line = lineNo;
    CString nameWhy;
    if (!CQelPlugInManager::IsValidPlugInName(entry.plugIn.c_str(), &nameWhy))
      return fail(std::string(nameWhy) + ": \"" + entry.plugIn + "\"");
    if (!ParseNumber(words[3], entry.displayNo)) return fail("display number \"" + words[3] + "\" is not a whole number");

    while (open.back().indent >= indent) open.pop_back();
    // A copy is taken because push_back on the stack below may reallocate it while the parent's
    // depth and level are still needed.
    const Open parent = open.back();
    if (kind == "global") {
      if (parent.level != &out.root) return fail("global layers stand at the top level");
      // The count kept stays below kGlobalLimit, so at most kGlobalLimit - 1 globals are accepted.
      // The layer and mixer checks below follow the same pattern.
      if (static_cast<int>(out.globals.size()) + 1 >= qelflow::kGlobalLimit)
        return fail("too many global layers (at most " + std::to_string(qelflow::kGlobalLimit - 1) + ")");
      out.globals.push_back(std::move(entry));
    } else if (kind == "layer") {
      if (parent.level == &out.root) return fail("a layer belongs to a mixer: indent it below one");
      if (static_cast<int>(parent.level->layers.size()) + 1 >= qelflow::kLayerLimit)
        return fail("too many layers in one mixer (at most " + std::to_string(qelflow::kLayerLimit - 1) + ")");
      parent.level->layers.push_back(std::move(entry));
    } else {
      // Once a level has a layer, no further mixer may be added to it. This keeps the order in
      // which the level is written out.
      if (!parent.level->layers.empty()) return fail("a mixer's child mixers come before its layers");
      if (parent.level == &out.root && !out.globals.empty()) return fail("global layers come after the mixers");
      // The root has depth 0, so a top-level mixer has depth 1.
      if (parent.depth + 1 > qelflow::kMaxDepth)
        return fail("mixers nested too deep (at most " + std::to_string(qelflow::kMaxDepth) + ")");
      if (static_cast<int>(parent.level->mixers.size()) + 1 >= qelflow::kMixerLimit)
        return fail("too many mixers in one level (at most " + std::to_string(qelflow::kMixerLimit - 1) + ")");
      parent.level->mixers.push_back(FlowMixer{std::move(entry), FlowLevel()});
      // The new mixer becomes the parent for deeper lines. Its level's address holds because
      // adding to a std::list moves no existing element.
      open.push_back(Open{indent, parent.depth + 1, &parent.level->mixers.back().content});
    }
  }
  return true;
}
