#pragma once
// Folders of this user's own, for what the program keeps between runs (its start-up log, the web
// view's data): in a folder that others may write, such as the temporary folder, another user
// could otherwise make the folder first, or put a link there, and read or receive what is kept.

#include <string>

namespace quillmere::platform {

// Makes the folder when it is missing (its missing parents as usual, the folder itself readable
// by this user only) and tells whether it is now a folder, not a link, that this user owns.
bool make_own_folder(const std::string& path);

}  // namespace quillmere::platform
