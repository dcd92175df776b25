/*
 * Moves and closes the owned descriptor, with -1 marking that none is held.
 */
#include "platform/file_descriptor.hpp"

#include <unistd.h>

namespace quillmere::platform {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    // Closes the held descriptor first, so it does not leak when replaced.
    close();
    descriptor_ = other.descriptor_;
    other.descriptor_ = -1;
  }
  return *this;
}

void FileDescriptor::close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

}  // namespace quillmere::platform
