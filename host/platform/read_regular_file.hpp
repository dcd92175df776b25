#pragma once
// Reading a regular file's bytes through the one descriptor that was opened, never more than
// asked for and never waiting on a pipe or a device.

#include <cstdint>
#include <string>

#include "platform/file_descriptor.hpp"
#include "util/result.hpp"

namespace quillmere::platform {

// Opens path for reading with open_without_links, and without blocking: a pipe or a device
// opens at once (and read_regular_file then refuses it). Fails with the system error text.
Result<FileDescriptor> open_for_reading(const std::string& path);

// The bytes of an open file, at most limit + 1 of them: a result longer than limit says the file
// holds more, whatever size it reported and however it grew while read. Only a regular file is
// read: a folder fails with the text of EISDIR, anything else with that of EINVAL. Fails with the
// system error text.
Result<std::string> read_regular_file(int descriptor, std::uint64_t limit);

// Both in one, for callers that take every failure alike.
Result<std::string> read_regular_file(const std::string& path, std::uint64_t limit);

}  // namespace quillmere::platform
