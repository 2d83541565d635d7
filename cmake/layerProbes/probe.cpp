// Compiled in one layer's context by the layer check (cmake/qzLayers.cmake):
// includes the header that QZ_PROBE_HEADER names, which builds only when the
// layer may use the folder it is in.
#include QZ_PROBE_HEADER
