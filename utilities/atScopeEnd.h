// Runs a step when a scope ends, by a return or by an exception on its way
// to the frame's barrier: what a step took from the host (handles, paths,
// waveforms) is given back on every path.
#pragma once

#include <utility>

namespace nQZOXKAI100 {

// `end()` runs in the destructor, so it must throw nothing: host calls and
// statuses only.
template <class End>
class tAtScopeEnd {
 public:
  explicit tAtScopeEnd(End end) : _end(std::move(end)) {}
  ~tAtScopeEnd() { _end(); }
  tAtScopeEnd(const tAtScopeEnd&) = delete;
  tAtScopeEnd& operator=(const tAtScopeEnd&) = delete;

 private:
  End _end;
};

}  // namespace nQZOXKAI100
