#pragma once
// Finds the first price band of a markup rule whose limit or coefficient is no
// number: such a band prices goods at 0 or stops the supplier's import, so the
// editors ask before they store it.

#include <optional>
#include <string>

class QWidget;

namespace tarnwell::gui {

// The fault in Russian ("«abc» в группе «abc:1.5;» — не число"), or nothing
// when every band reads as numbers. Rules without bands ("", "0", "-1") pass.
std::optional<std::string> MarkupRuleProblem(const std::string& rule);

// True when rule has no such band, or the user answers "save anyway?" with Yes.
bool ConfirmMarkupRule(QWidget* parent, const std::string& rule);

}  // namespace tarnwell::gui
