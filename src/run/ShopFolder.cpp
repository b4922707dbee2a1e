/*
 * Picks the shop folder in a fixed order and, for the per-user folder only, creates its database
 * on first use. FindShopFolder returns a path that always ends in "/", so callers append file
 * names directly, and PrepareShopFolder acts on its perUser flag.
 */
#include "run/ShopFolder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "db/Connection.h"

namespace tarnwell::run {

namespace {

// Appends only when the slash is missing: "/a" and "/a/" both give "/a/", and an empty path
// becomes "/".
std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

}  // namespace

std::optional<std::string> ProcessEnv(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    // An empty value counts as unset, so HOME="" falls through like a missing HOME.
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

ShopFolder FindShopFolder(const std::optional<std::string>& folderArgument,
                          const std::string& programFolder, const EnvLookup& env) {
    if (folderArgument) return {withSlash(*folderArgument), "задана ключом --folder", false};

    std::error_code ec;
    const std::string own = withSlash(programFolder);
    // ec swallows filesystem errors, so an unreadable folder counts as having no Data.db3.
    if (std::filesystem::is_regular_file(own + "Data.db3", ec))
        return {own, "рядом с программой лежит Data.db3 (переносная копия)", false};

    // A relative XDG_DATA_HOME is to be ignored, as the base directory rules say.
    std::string base;
    if (const auto xdg = env("XDG_DATA_HOME"); xdg && xdg->front() == '/') {
        base = withSlash(*xdg);
    } else if (const auto home = env("HOME")) {
        base = withSlash(*home) + ".local/share/";
    } else {
        throw std::runtime_error("Не задана папка пользователя (HOME): укажите --folder");
    }
    return {base + "tarnwell/", "папка данных пользователя", true};
}

bool PrepareShopFolder(const ShopFolder& folder) {
    std::error_code ec;
    // Nothing is done for --folder or portable folders, or when Data.db3 exists; an exists() call
    // that errors also reads as absent.
    if (!folder.perUser || std::filesystem::exists(folder.path + "Data.db3", ec)) return false;
    db::InitDatabase(folder.path);
    return true;
}

}  // namespace tarnwell::run
