#pragma once
// The catalogue in the YML structure: the shop's details, one currency, the
// published category tree (roots first, then level by level) and one offer
// block per enabled product, built line by line; and its saving.

#include <string>
#include <vector>

namespace tarnwell::import {
struct RunContext;
}

namespace tarnwell::catalogue {

// Appends the whole document to ctx.document. Reads only; errors propagate.
void WriteCatalogue(import::RunContext& ctx);

// Writes the lines as UTF-8, each ended by CR LF. The file is replaced only as
// a whole, so a crash or a full disk leaves the previous catalogue in place.
// Throws std::runtime_error naming path.
void SaveCatalogue(const std::vector<std::string>& lines, const std::string& path);

}  // namespace tarnwell::catalogue
