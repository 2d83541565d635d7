#include "source/qzoxkai/currentGen/tAttributeFilterMap.h"

#include <atomic>

namespace nQZOXKAI100 {

// The editor support fills the map; until then it has no entries to free.
class tAttributeFilterMap {
 public:
  void clear() {}
};

namespace {
constinit std::atomic<tAttributeFilterMap*> gMap{nullptr};
}

tAttributeFilterMap* attributeFilterMapIfCreated() { return gMap.load(); }

void destroyAttributeFilterMap(tAttributeFilterMap& map) { map.clear(); }

void releaseAttributeFilterMap() {
  if (tAttributeFilterMap* map = gMap.exchange(nullptr)) {
    destroyAttributeFilterMap(*map);
    delete map;
  }
}

}  // namespace nQZOXKAI100
