/* The host run-time's plain data types, as the host lays them out for
   x86-64: C, so that the library's public header can name them. */
#ifndef OXKRT_HOST_DATA_TYPES_H
#define OXKRT_HOST_DATA_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t MgErr;
typedef uint8_t* UPtr;
typedef uint8_t** UHandle;

/* A host string: an i32 byte count followed by the bytes (no terminator). */
typedef struct {
  int32_t cnt;
  uint8_t str[1];
} LStr, *LStrPtr, **LStrHandle;

/* A host array of host strings: an i32 count, four alignment bytes, then one
   host string handle per element from byte 8. */
typedef struct {
  int32_t dimSize;
  int32_t alignment;
  LStrHandle elements[1];
} LStrArray, *LStrArrayPtr, **LStrArrayHandle;

/* The host's absolute time: 128-bit fixed point, an unsigned fraction of a
   second in units of 2^-64 s, then the signed count of whole seconds. Seen as
   four 32-bit words in memory order, the fraction's low and high word come
   first and the seconds' high word (signed) last. */
typedef struct tHostTimestamp {
  uint64_t fraction;
  int64_t seconds;
} tHostTimestamp;

/* A length-prefixed short string: one count byte, then the bytes. */
typedef uint8_t* PStr;
typedef const uint8_t* ConstPStr;
typedef const uint8_t* ConstCStr;

/* A host path: opaque, handled only through the host's path functions. */
typedef struct tHostPathOpaque* Path;

/* A host refnum cookie. */
typedef uint32_t RefnumCookie;

/* A host variant: opaque. */
typedef struct tHostVariantOpaque* OxkVariant;

/* An application reference, as the host hands it out. */
typedef uint32_t TargetAppRef;

#ifdef __cplusplus
}
#endif

#endif
