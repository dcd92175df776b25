#pragma once
// Creating a file that must not exist yet, so that no other writer can share it.

#include <string>

#include "platform/file_descriptor.hpp"

namespace quillmere::platform {

struct ExclusiveCreation {
  FileDescriptor file;   // open for writing only, when the file was created
  int error_number = 0;  // otherwise why not: EEXIST when any entry of that name exists
};

// open(2) with O_CREAT | O_EXCL, mode 0666 less the umask (what a new file normally gets).
ExclusiveCreation create_file_exclusively(const std::string& path);

}  // namespace quillmere::platform
