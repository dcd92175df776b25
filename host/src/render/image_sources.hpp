#pragma once
// Vetting the image sources of an opened document's HTML against the document's folder: remote
// images only from trusted hosts, local images only from inside the folder (as file URLs).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <re2/re2.h>

#include "util/result.hpp"

namespace quillmere::render {

// How every image tag of the Markdown writer begins: lower case, `src` first, double quotes.
inline constexpr std::string_view IMAGE_TAG_START = R"(<img src=")";
// IMAGE_TAG_START and the source up to the quote that closes it (group 1).
inline constexpr std::string_view IMAGE_SRC_PATTERN = R"(<img src="([^"]+))";
// Only a source's first 2,048 characters are judged and replaced; the rest stays after the
// replacement. The cap is applied to the match rather than written into the pattern: RE2 refuses
// repetition counts above 1,000, and 2,048 spelled as several bounded runs makes its automaton
// outgrow the memory limit on long sources, falling back to a matcher slow enough to hang the
// window for minutes.
inline constexpr std::size_t MAX_IMAGE_SRC_CHARACTERS = 2048;

// IMAGE_SRC_PATTERN compiled through build_limited_regex on first use, or that failure.
const Result<std::shared_ptr<const RE2>>& image_src_pattern();

// Every match of the pattern, in order, kept or replaced by the first rule that applies:
// http(s) on a trusted host stays, any other http(s) is blocked; data: stays, and so does file://
// unless it names something that is there but is no regular file (a device, a pipe); a
// network path ("//" or "\\") is blocked unlooked; a path resolving outside the folder is blocked,
// a missing one stays, a regular file becomes its file URL and anything else there is blocked.
// Blocked sources are reported on standard error. Sources are used exactly as spelled in the HTML (no entity or percent decoding).
std::string rewrite_image_sources(const RE2& pattern, std::string_view html, std::string_view folder);

}  // namespace quillmere::render
