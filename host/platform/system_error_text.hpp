#pragma once
// The system's own text for an error number, in the form every host message uses for it.

#include <string>

namespace quillmere::platform {

// strerror text + " (os error N)", e.g. "No such file or directory (os error 2)".
std::string system_error_text(int error_number);

// The text for the current errno; call it straight after the failed call.
std::string last_system_error_text();

}  // namespace quillmere::platform
