/*
 * Turns a currency code and the shop's currency into the rate text a catalogue declares: both
 * compare after NormalizeCurrency, only the first entry in rates whose key matches decides, and a
 * bank's name is the fallback.
 */
#include "catalogue/Currencies.h"

#include <cmath>

#include "base/TextRoutines.h"

namespace tarnwell::catalogue {

std::string NormalizeCurrency(std::string_view id) {
    std::string text(base::TrimBlanks(id));
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // For example " rur " is trimmed and raised to "RUR", then returned as "RUB".
    return text == "RUR" ? "RUB" : text;
}

std::string CurrencyRate(std::string_view id, std::string_view shopCurrency,
                         const std::vector<std::pair<std::string, std::string>>& rates) {
    const std::string currency = NormalizeCurrency(id);
    const std::string shop = NormalizeCurrency(shopCurrency);
    if (currency == shop) return "1";
    for (const auto& [key, value] : rates) {
        if (NormalizeCurrency(key) != currency) continue;
        try {
            const double rate = base::ParseFloat(base::NormalizeNumber(value));
            // Returns the NormalizeNumber text rather than the parsed double, so no float
            // formatting enters the attribute.
            if (std::isfinite(rate) && rate > 0) return base::NormalizeNumber(value);
        } catch (const base::ConversionError&) {
            // Not a number: the bank's rate below.
        }
        // A matching key that is zero, negative, infinite or not a number ends the search, so a
        // later entry for the same currency is never consulted.
        break;
    }
    if (shop == "UAH") return "NBU";
    if (shop == "RUB") return "CBRF";
    if (shop == "KZT") return "NBK";
    return "CB";
}

}  // namespace tarnwell::catalogue
