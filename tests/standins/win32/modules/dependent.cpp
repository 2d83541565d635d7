// A test module without an entry or image version of its own that imports qzw_probe.
extern "C" int qzwProbeAnswer();

extern "C" __attribute__((visibility("default"))) int qzwDependentAnswer() { return qzwProbeAnswer() + 1; }
