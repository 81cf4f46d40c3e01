#pragma once

#include <string>
#include <string_view>

// The user the server runs as, and where such a user keeps things.
namespace platform {

// The folder for this user's cached files of the application `name`: "$XDG_CACHE_HOME/name" when that
// variable holds an absolute path, else "$HOME/.cache/name", else "name-UID" in the temporary folder.
// Nothing is created.
std::string UserCacheFolder(std::string_view name);

// The user's home folder, or "" when the system names none.
std::string HomeDir();

}  // namespace platform
