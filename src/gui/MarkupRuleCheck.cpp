/*
 * Validates a markup rule one group at a time. MarkupRuleProblem walks the string group by group
 * and returns the first fault as text. ConfirmMarkupRule turns that text into a Yes/No question,
 * so the caller stores the rule only when it has no fault or the user insists.
 */
#include "gui/MarkupRuleCheck.h"

#include <algorithm>
#include <string_view>

#include <QWidget>

#include "base/TextRoutines.h"
#include "gui/MessageBoxes.h"

namespace tarnwell::gui {

namespace {

// A number as a person writes one: digits, blanks as thousands separators, a
// decimal point or comma, a sign in front. The price calculation drops any
// other character without complaint, which is the fault asked about.
bool isNumber(std::string_view text) {
    // Text with no digit at all, such as "." or only blanks, is rejected before the character
    // scan.
    if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const std::string_view trimmed = base::TrimBlanks(text);
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        // A sign counts only as the first character after trimming, so "-5" passes and "5-" fails.
        const bool sign = i == 0 && (c == '-' || c == '+');
        if (!sign && !(c >= '0' && c <= '9') && c != ' ' && c != '.' && c != ',') return false;
    }
    try {
        // Passing the character scan is not enough: the text must also parse after
        // NormalizeNumber, and a ConversionError counts as no number.
        base::ParseFloat(base::NormalizeNumber(text));
        return true;
    } catch (const base::ConversionError&) {
        return false;
    }
}

std::string quoted(std::string_view text) {
    return "«" + std::string(text) + "»";
}

}  // namespace

std::optional<std::string> MarkupRuleProblem(const std::string& rule, MarkupOwner owner) {
    // Only the exact strings "0" and "-1" are exempt, with no trimming. A supplier's "0" goes on
    // to the group check and fails it as a group with no colon.
    if (owner == MarkupOwner::Category && (rule == "0" || rule == "-1")) return std::nullopt;
    if (base::TrimBlanks(rule).empty()) return "правило пустое, цены не меняются";
    std::string_view rest = rule;
    // Blanks after the last ";" end the loop without a fault.
    while (!base::TrimBlanks(rest).empty()) {
        const std::size_t colon = rest.find(':');
        const std::size_t semicolon = rest.find(';');
        // A ";" before any ":" means the current group has no colon. The quoted group then runs up
        // to that ";", or to the end when there is none.
        if (colon == std::string_view::npos ||
            (semicolon != std::string_view::npos && semicolon < colon)) {
            const std::string_view band = rest.substr(0, semicolon);
            return quoted(band) + " — не группа «предел:коэффициент;»";
        }
        const std::string_view limit = rest.substr(0, colon);
        const std::string_view afterColon = rest.substr(colon + 1);
        const std::size_t end = afterColon.find(';');
        const std::string_view coefficient = afterColon.substr(0, end);
        // Worked: for "1000000:1.1;1000:1.3;" the colon is at 7 and end is 3. The group is
        // therefore the first 12 characters, "1000000:1.1;", and rest becomes "1000:1.3;".
        const std::string_view band = rest.substr(
            0, colon + 1 + (end == std::string_view::npos ? afterColon.size() : end + 1));
        for (std::string_view number : {limit, coefficient}) {
            if (!isNumber(number))
                return quoted(number) + " в группе " + quoted(band) + " — не число";
        }
        // Both numbers are checked before the missing ";", so "1000:x" reports the number and
        // "1000:1.3" reports the ";".
        if (end == std::string_view::npos) return "в конце группы " + quoted(band) + " нет «;»";
        rest = afterColon.substr(end + 1);
    }
    return std::nullopt;
}

bool ConfirmMarkupRule(QWidget* parent, const std::string& rule, MarkupOwner owner) {
    const auto problem = MarkupRuleProblem(rule, owner);
    if (!problem) return true;
    // The title falls back to an empty string when parent is null.
    const auto answer = gui::ShowMessage(
        parent, {QMessageBox::Question, parent ? parent->windowTitle() : QString(),
                 QStringLiteral("Правило наценки не разобрано: ") +
                     QString::fromStdString(*problem) + QStringLiteral(".\nСохранить всё равно?"),
                 QMessageBox::Yes | QMessageBox::No});
    return answer == QMessageBox::Yes;
}

}  // namespace tarnwell::gui
