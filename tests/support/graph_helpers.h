// What a filter graph holds, for tests.
#pragma once

#include <string>
#include <vector>

#include "dshow/dshow.h"

namespace testgraph {

struct Member {
  IBaseFilter* filter;  // not counted: valid while the graph holds it
  std::u16string name;
};

// Each filter's reference is released once recorded, and the graph reference from QueryFilterInfo
// is dropped too, so the returned pointers add no counts.
inline std::vector<Member> Members(IFilterGraph* graph) {
  std::vector<Member> out;
  IEnumFilters* e = nullptr;
  if (FAILED(graph->EnumFilters(&e))) return out;
  IBaseFilter* f = nullptr;
  while (e->Next(1, &f, nullptr) == S_OK) {
    FILTER_INFO info{};
    f->QueryFilterInfo(&info);
    if (info.pGraph) info.pGraph->Release();
    out.push_back({f, info.achName});
    f->Release();
  }
  e->Release();
  return out;
}

inline int CountNamed(IFilterGraph* graph, const std::u16string& prefix) {
  int n = 0;
  // rfind from position 0 tests for a prefix; an empty prefix counts every filter.
  for (const Member& m : Members(graph)) n += m.name.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

inline bool Holds(IFilterGraph* graph, IBaseFilter* filter) {
  for (const Member& m : Members(graph))
    if (m.filter == filter) return true;
  return false;
}

}  // namespace testgraph
