#pragma once
// Where the shop lives: the folder with Data.db3, tarnwell.ini, the logs and
// the catalogue. An installed program's own folder is not writable, so the
// shop moves to the user's data folder unless told otherwise or run from a
// portable copy that keeps its Data.db3 beside the program.

#include <functional>
#include <optional>
#include <string>

namespace tarnwell::run {

struct ShopFolder {
    std::string path;    // ends with "/"
    std::string reason;  // why this folder, for --where
    bool perUser = false;
};

// getenv by another name, so tests can set the environment they need.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;
std::optional<std::string> ProcessEnv(const std::string& name);

// --folder wins; else the program's own folder when a Data.db3 sits there;
// else $XDG_DATA_HOME/tarnwell (by default ~/.local/share/tarnwell).
ShopFolder FindShopFolder(const std::optional<std::string>& folderArgument,
                          const std::string& programFolder, const EnvLookup& env = ProcessEnv);

// The per-user folder gets a new Data.db3 (and its tmp folder) on first use;
// the other folders are used as they are. Returns true when it made one.
bool PrepareShopFolder(const ShopFolder& folder);

}  // namespace tarnwell::run
