#include "gui/MarkupRuleCheck.h"

#include <algorithm>
#include <string_view>

#include <QWidget>

#include "base/TextRoutines.h"
#include "gui/MessageBoxes.h"

namespace tarnwell::gui {

namespace {

// Read as the price calculation reads a band's number; a text without any
// digit reads as 0 there without complaint, which is the fault asked about.
bool isNumber(std::string_view text) {
    if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    try {
        base::ParseFloat(base::NormalizeNumber(text));
        return true;
    } catch (const base::ConversionError&) {
        return false;
    }
}

}  // namespace

std::optional<std::string> MarkupRuleProblem(const std::string& rule) {
    // The same walk over the bands as the price calculation makes.
    std::string_view rest = rule;
    while (rest.find(':') != std::string_view::npos) {
        const std::string_view bandStart = rest;
        const std::string_view limit = base::TextBefore(rest, ":");
        rest = base::TextAfter(rest, ":");
        // A band without its closing ";" has no effect on any price.
        if (rest.find(';') == std::string_view::npos) break;
        const std::string_view coefficient = base::TextBefore(rest, ";");
        rest = base::TextAfter(rest, ";");
        const std::string_view band = bandStart.substr(0, bandStart.size() - rest.size());
        for (std::string_view number : {limit, coefficient}) {
            if (!isNumber(number))
                return "«" + std::string(number) + "» в группе «" + std::string(band) +
                       "» — не число";
        }
    }
    return std::nullopt;
}

bool ConfirmMarkupRule(QWidget* parent, const std::string& rule) {
    const auto problem = MarkupRuleProblem(rule);
    if (!problem) return true;
    const auto answer = gui::ShowMessage(
        parent, {QMessageBox::Question, parent ? parent->windowTitle() : QString(),
                 QStringLiteral("Правило наценки не разобрано: ") +
                     QString::fromStdString(*problem) + QStringLiteral(".\nСохранить всё равно?"),
                 QMessageBox::Yes | QMessageBox::No});
    return answer == QMessageBox::Yes;
}

}  // namespace tarnwell::gui
