#pragma once
// The one way the host writes a user's file: through a temporary file beside it, replaced in one
// move, so a reader sees either the old bytes or the new ones, never a mixture.

#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace quillmere::documents {

inline constexpr int SAFE_SAVE_ATTEMPTS = 32;

// ".{name}.quillmere-{process id}-{nanoseconds since 1970}-{attempt}.tmp"
std::string safe_save_temp_name(std::string_view file_name, std::uint32_t process_id, std::uint64_t nanoseconds,
                                int attempt);

// Replaces destination with bytes (any length, also none), keeping the permission bits it has just
// before the move; a destination whose permission bits do not let the user write it is refused,
// never replaced. Until then the temporary file is readable by its owner only. Temporary files
// that earlier saves of the same destination left behind (killed, say) are removed first, unless
// a save still holds them. On failure the destination is as it was and no temporary file of this
// call remains; once the move has happened the save has succeeded. The message is the one to show
// the user.
Result<void> safe_save(const std::string& destination, std::string_view bytes);

}  // namespace quillmere::documents
