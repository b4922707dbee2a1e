#pragma once
// The currencies a catalogue declares. A shop site rejects or misprices an
// offer whose currency the catalogue does not declare, so every currency the
// published offers use is declared: the shop's own with rate 1, another with
// the rate the shop set for it, or else the national bank's rate in the
// format's own words.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwell::catalogue {

// Trimmed and in capitals; RUR, the format's old name of the rouble, is RUB.
std::string NormalizeCurrency(std::string_view id);

// The rate attribute for currency id in a shop that prices in shopCurrency:
// "1" for the shop's own; a positive number set in rates (keys compared after
// NormalizeCurrency, "," read as "."); else "NBU" in a hryvnia shop, "CBRF" in
// a rouble shop, "NBK" in a tenge shop, "CB" elsewhere.
std::string CurrencyRate(std::string_view id, std::string_view shopCurrency,
                         const std::vector<std::pair<std::string, std::string>>& rates);

}  // namespace tarnwell::catalogue
