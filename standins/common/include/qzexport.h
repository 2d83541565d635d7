// Symbol visibility of the tree's modules: QZ_DLL_EXPORT when a module builds
// itself, QZ_DLL_IMPORT for the modules that call it.
#pragma once

#if defined(_WIN32)
#define QZ_DLL_EXPORT __declspec(dllexport)
#define QZ_DLL_IMPORT __declspec(dllimport)
#else
#define QZ_DLL_EXPORT __attribute__((visibility("default")))
#define QZ_DLL_IMPORT __attribute__((visibility("default")))
#endif
