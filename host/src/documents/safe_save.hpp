#pragma once
// The one way the host writes a user's file: through a temporary file beside it, replaced in one
// move, so a reader sees either the old bytes or the new ones, never a mixture.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_status.hpp"
#include "util/result.hpp"

namespace quillmere::documents {

inline constexpr int SAFE_SAVE_ATTEMPTS = 32;

// ".{name}.quillmere-{process id}-{nanoseconds since 1970}-{attempt}.tmp"
std::string safe_save_temp_name(std::string_view file_name, std::uint32_t process_id, std::uint64_t nanoseconds,
                                int attempt);

// Replaces destination with bytes (any length, also none), keeping the owner, group, permission
// bits, access ACL and "user." extended attributes it has just before the move; a destination
// the file system does not let the user write is refused, never replaced. Where the replacement
// cannot take all of them (the user may not give a file away), the bytes, once safely on the
// disk beside it, are written into the destination itself instead. Until then the temporary file
// is readable by its owner only. Temporary files
// that earlier saves of the same destination left behind (killed, say) are removed first, unless
// a save still holds them. On failure the destination is as it was and no temporary file of this
// call remains (a failed rewrite in place puts the old bytes back where it could read them); once
// the move has happened the save has succeeded. Gives the status of the file that now holds the
// bytes; the message is the one to show the user.
Result<platform::FileStatus> safe_save(const std::string& destination, std::string_view bytes);

}  // namespace quillmere::documents
