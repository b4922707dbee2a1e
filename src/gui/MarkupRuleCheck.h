#pragma once
// Checks a markup rule whole before an editor stores it: a rule is a sequence
// of "limit:coefficient;" bands with numbers. Anything else prices goods
// otherwise than the user meant (at 0, unchanged, or not at all), so the
// editors ask "save anyway?" with the reason.

#include <optional>
#include <string>

class QWidget;

namespace tarnwell::gui {

// Whether the rule belongs to a category, where "0" (the parent's rule) and
// "-1" (not used) are rules too, or to a supplier, where they are not.
enum class MarkupOwner { Category, Supplier };

// The fault in Russian ("«abc» в группе «abc:1.5;» — не число"), or nothing
// when the rule is a sequence of bands with numbers.
std::optional<std::string> MarkupRuleProblem(const std::string& rule,
                                             MarkupOwner owner = MarkupOwner::Category);

// True when the rule has no fault, or the user answers "save anyway?" with Yes.
bool ConfirmMarkupRule(QWidget* parent, const std::string& rule,
                       MarkupOwner owner = MarkupOwner::Category);

}  // namespace tarnwell::gui
