#pragma once
// The file URL that names a local path.

#include <string>
#include <string_view>

namespace quillmere::render {

// "file://" + the absolute path, each byte that a URL path may not hold percent-encoded (the URL
// Standard's path set and every non-ASCII byte), and also "%", "\" and "|", which a URL reader
// would otherwise take for an escape, a separator or a drive letter: parsing the URL and decoding
// its path gives the path back byte for byte.
std::string file_url_of_path(std::string_view absolute_path);

}  // namespace quillmere::render
