#pragma once
// Whether the machine can draw with a GPU, for choosing how the web view draws.

namespace quillmere::platform {

// Without a DRI render node, OpenGL is emulated on the CPU and WebKit draws faster and with less
// memory through its own CPU renderer: choose that one, unless the user has chosen either way.
// Drawn on the CPU, compositing layers only costs: the page then is painted directly, without
// OpenGL in this process either. Call before the first web context is created (the web processes
// inherit the choice).
void prefer_cpu_rendering_without_gpu();

}  // namespace quillmere::platform
