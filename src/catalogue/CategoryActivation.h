#pragma once
// Decides which categories the catalogue publishes: links every category to its
// parent row within its supplier, switches all off, then switches on those that
// hold enabled products and every ancestor of them.

namespace tarnwell::import {
struct RunContext;
}

namespace tarnwell::catalogue {

// Errors of the statements propagate; the updates already made stay.
void EnableCategories(import::RunContext& ctx);

}  // namespace tarnwell::catalogue
