/*
 * Looks up a compiled-in bridge script by name and decompresses it, panicking when it is absent or
 * fails to decompress.
 */
#include "framework/bridge_scripts.hpp"

#include "util/panic.hpp"

namespace quillmere::framework {

std::string bridge_script(std::string_view name) {
  const EmbeddedFile* file = bridge_script_files().find(name);
  auto text = file ? decompress(*file) : std::nullopt;
  if (!text) panic("bridge script missing: " + std::string(name));
  return *text;
}

}  // namespace quillmere::framework
