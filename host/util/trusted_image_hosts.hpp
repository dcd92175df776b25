#pragma once
// Public image services whose pictures a document may show: the host's image vetting keeps only
// remote images on these hosts, and the page's security policy allows no other remote images.

#include <array>
#include <string_view>

namespace quillmere {

inline constexpr std::array<std::string_view, 5> TRUSTED_IMAGE_HOSTS = {
    "i.imgur.com",
    "raw.githubusercontent.com",
    "user-images.githubusercontent.com",
    "upload.wikimedia.org",
    "img.shields.io",
};

}  // namespace quillmere
