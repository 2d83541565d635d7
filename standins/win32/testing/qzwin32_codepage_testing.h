// Testing hook of the Linux platform layer's code pages.
#pragma once

#include <qzwin32.h>

#if !defined(_WIN32)

// Makes `codePage` the system code page that GetACP answers and that CP_ACP
// converts with (1252 until a test says otherwise). Returns FALSE, and changes
// nothing, for a code page that the layer does not convert.
QZWIN32_API BOOL QzwSetSystemCodePage(UINT codePage);

#endif
