#pragma once
// File URLs of local paths, and the paths of file URLs.

#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// "file://" + the absolute path, each byte that a URL path may not hold percent-encoded (the URL
// Standard's path set and every non-ASCII byte), and also "%", "\" and "|", which a URL reader
// would otherwise take for an escape, a separator or a drive letter: parsing the URL and decoding
// its path gives the path back byte for byte.
std::string file_url_of_path(std::string_view absolute_path);

// The local path that a file URL names (its path, percent escapes decoded), or nothing when the
// text is no file URL or names a file on another machine.
std::optional<std::string> local_path_of_file_url(std::string_view url);

}  // namespace quillmere
