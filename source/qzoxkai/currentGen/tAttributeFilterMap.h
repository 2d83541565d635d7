// The process-wide attribute filter map of the editor support: case-
// insensitive names, each with a list of attribute identifiers. Made on first
// use; torn down once at module end.
#pragma once

namespace nQZOXKAI100 {

class tAttributeFilterMap;

// The map, or null when it was never made.
tAttributeFilterMap* attributeFilterMapIfCreated();

// Frees every entry and the bucket table, leaving the map empty; cannot fail.
void destroyAttributeFilterMap(tAttributeFilterMap& map);

// Module end: destroys the map if it was ever made, and frees it.
void releaseAttributeFilterMap();

}  // namespace nQZOXKAI100
