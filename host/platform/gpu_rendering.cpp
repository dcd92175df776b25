/*
 * Asks WebKit for its CPU renderer and no compositing when no /dev/dri/renderD* node exists and
 * the user has made no choice.
 */
#include "platform/gpu_rendering.hpp"

#include <glob.h>

#include <cstdlib>

namespace quillmere::platform {
namespace {

constexpr char cpu_rendering_variable[] = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
constexpr char compositing_off_variable[] = "WEBKIT_DISABLE_COMPOSITING_MODE";

bool has_render_node() {
  glob_t found{};
  const bool any = glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return any;
}

}  // namespace

void prefer_cpu_rendering_without_gpu() {
  if (std::getenv(cpu_rendering_variable) || has_render_node()) return;
  // The last argument 0 keeps any value the user already set for either variable.
  setenv(cpu_rendering_variable, "1", 0);
  setenv(compositing_off_variable, "1", 0);
}

}  // namespace quillmere::platform
