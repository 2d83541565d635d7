// A module with an index of one function, qzFixtureIndexed, that exports a
// second one marked by hand beside it: on Windows the definition file lists
// only the first and the second is marked for export in its source; on Linux
// both are visible. The export check must see the second as extra.
#if defined(_WIN32)
#define QZ_FIXTURE_INDEXED
#define QZ_FIXTURE_BY_HAND __declspec(dllexport)
#else
#define QZ_FIXTURE_INDEXED __attribute__((visibility("default")))
#define QZ_FIXTURE_BY_HAND __attribute__((visibility("default")))
#endif

extern "C" {
QZ_FIXTURE_INDEXED int qzFixtureIndexed(void) { return 1; }
QZ_FIXTURE_BY_HAND int qzFixtureByHand(void) { return 2; }
}
