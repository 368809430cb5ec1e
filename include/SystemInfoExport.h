// The library's own attributes: what the shared library exports, and its
// packed records.
//
// SYSTEMINFO_API marks what the shared library exports. It is built with hidden visibility
// and a version script (src/libsysteminfo.map), so everything else stays
// inside it: the library runs in the middleware's process, where an exported
// helper is a name that can clash.
#pragma once

#if defined(__GNUC__)
#define SYSTEMINFO_API __attribute__((visibility("default")))
#else
#define SYSTEMINFO_API
#endif

// Records other components read byte by byte (SysIniBlock, the HDMI map).
#define SYSTEMINFO_PACKED __attribute__((packed))
