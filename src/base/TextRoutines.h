#pragma once
// The text routines every importer and the catalogue writer share. Texts are
// UTF-8; positions and lengths count characters (code points), so results match
// a one-byte-per-character working text wherever that could hold the text.
// Only the conversions fail, with ConversionError.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnwell::base {

class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// At most maxChars characters of text, with "..." when it was cut: what an
// error line may quote of a supplier's text, however long that text runs.
std::string ShortPiece(std::string_view text, std::size_t maxChars = 100);

// Everything after the first occurrence of mark. When mark is absent, the text
// without its first length(mark) - 1 characters (importers rely on this).
std::string_view TextAfter(std::string_view text, std::string_view mark);
// Everything before the first occurrence of mark; the whole text when absent.
std::string_view TextBefore(std::string_view text, std::string_view mark);
// The text up to whichever of the two marks comes first.
std::string_view TextBeforeEither(std::string_view text, std::string_view first,
                                  std::string_view second);
// Drops characters with codes up to 32 at both ends.
std::string_view TrimBlanks(std::string_view text);
// The first CDATA section's content (empty when it is not closed), trimmed.
std::string StripCData(std::string_view text);
// Marked-up description to plain text: paragraphs to line feeds, tags to
// blanks, a few entities, runs of blanks and line feeds collapsed.
std::string CleanDescription(std::string_view text);
// Keeps digits and ".,+-"; commas are thousands separators when a point is
// present, else the first comma is the decimal point. Empty or "null": "0.00".
std::string NormalizeNumber(std::string_view text);
// Keeps the digits; exactly ten of them get "38" in front.
std::string ExtractDigits(std::string_view text);
std::string XmlEscape(std::string_view text);
// Doubles every single quote.
std::string SqlQuote(std::string_view text);
// Two or three decimals, halves away from zero decided on 18 significant
// digits; a value that rounds to zero has no sign.
std::string FormatFixed2(float value);
std::string FormatFixed3(float value);
inline const char* FlagText(bool value) {
    return value ? "1" : "0";
}

// Leading spaces, optional sign, decimal or hexadecimal ("$", "x", "0x") digits,
// nothing after; else "'" + text + "' is not a valid integer value".
std::int32_t ParseInt(std::string_view text);
// The same over the 64-bit range (product numbers made of long codes).
std::int64_t ParseInt64(std::string_view text);
// Optional blanks, sign, digits with at most one "."; else
// "'" + text + "' is not a valid floating point value".
double ParseFloat(std::string_view text);

// A parsed value stored as single precision, rounded to nearest; values beyond
// the float range become infinities (a plain conversion would be undefined).
float ToSingle(double value);

// Appends FormatFixed2/3 to out without a temporary string (for hot loops);
// decimals lies in 0..9.
void AppendFixed(std::string& out, float value, int decimals);

}  // namespace tarnwell::base
