#pragma once
// In the browser the GL entry points are WebGL 2's, which emscripten offers
// as OpenGL ES 3.0; this stands in for libepoxy's header so the renderer
// builds unchanged. The context is always ES 3.0.
#include <GLES3/gl3.h>

inline int epoxy_gl_version() { return 30; }
inline bool epoxy_is_desktop_gl() { return false; }
