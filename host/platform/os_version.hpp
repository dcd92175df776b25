#pragma once

#include <optional>

namespace quillmere::platform {

// The running kernel's major version, or nothing when the system does not say.
std::optional<unsigned> kernel_major_version();

}  // namespace quillmere::platform
