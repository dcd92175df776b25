#pragma once
// Which file: requests the web view may make. The web engine reads a file URL to its end: a
// device such as /dev/zero, or a pipe without a writer, would keep it reading or waiting for as
// long as the program runs, whatever element or style rule asked for it.

#include <string_view>

namespace quillmere::framework {

enum class FileUrlTarget {
  regular_file,  // the only kind that may be loaded
  missing,
  other,  // a folder, a device, a pipe, a socket, or a file on another machine
};

// What a file URL names on this machine, links followed. Only the file's metadata is read:
// opening a pipe or a device could itself block or act.
FileUrlTarget file_url_target(std::string_view url);

}  // namespace quillmere::framework
