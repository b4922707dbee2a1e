/*
 * Tests the text helpers in base/TextRoutines.h. They cover cutting text around marks, trimming,
 * CDATA and HTML clean-up, number normalization, escaping, fixed-point formatting and strict
 * integer and float parsing. Most tests run a table of input and expected pairs through one
 * function and stream the input on failure. The slicing tests also call expectViewInto to show
 * that the result points into the argument's own buffer. Fixed formatting is checked against a
 * hand-picked table, then against referenceFixed, an independent rounding of the decimal
 * expansion, over a large sweep of generated floats.
 */
#include "base/TextRoutines.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tarnwell::base {
namespace {

// One row for TextAfter or TextBefore: the text searched, the mark looked for and the exact slice
// expected.
struct CutCase {
    std::string text;
    std::string mark;
    std::string expected;
};

// A view result must lie inside the argument, never in a copy.
void expectViewInto(std::string_view result, const std::string& text) {
    // The pointer bounds can only hold if the result was cut from this very string object, so both
    // checks fail for a view into any other buffer.
    EXPECT_GE(result.data(), text.data());
    EXPECT_LE(result.data() + result.size(), text.data() + text.size());
}

TEST(TextRoutinesTest, TextAfter) {
    // A found mark yields what follows its first occurrence. For an absent mark, characters are
    // counted in both strings. "<ab" has 3 characters, so 2 are dropped: "abcdef" gives "cdef".
    // "Щюя" is 6 bytes but also 3 characters, so it also drops 2. "<abcd" drops 4, more than "ab"
    // holds, so the result is empty.
    const std::vector<CutCase> cases = {
        {"abc", "abc", ""},
        {"x<a>y", "<a>", "y"},
        {"a:b:c", ":", "b:c"},
        {"abcdef", "<ab", "cdef"},  // absent: drops length(mark) - 1 characters
        {"abcdef", "z", "abcdef"},
        {"abcdef", "", "abcdef"},
        {"ab", "<abcd", ""},
        {"Цена: 100 грн", "Цена: ", "100 грн"},
        // Absent marks drop characters, not bytes, on either side.
        {"Привет мир", "<ab", "ивет мир"},
        {"abcdef", "Щюя", "cdef"},
        {"ЖЖЖabc", "ЯЯ", "ЖЖabc"},
        {"Ж", "<offer", ""},
    };
    // c.text is taken by reference, so the view checked by expectViewInto lies in the same buffer
    // that TextAfter was given.
    for (const auto& c : cases) {
        const std::string_view result = TextAfter(c.text, c.mark);
        EXPECT_EQ(result, c.expected) << c.text << " / " << c.mark;
        expectViewInto(result, c.text);
    }
}

TEST(TextRoutinesTest, TextBeforeAndEither) {
    // TextBefore stops at the first occurrence ("a<b>c<b>" gives "a"). An absent or empty mark
    // returns the whole text.
    const std::vector<CutCase> cases = {
        {"abc", "a", ""},         {"abc", "z", "abc"},      {"abc", "", "abc"},
        {"a<b>c<b>", "<b>", "a"}, {"Ціна: 5", ":", "Ціна"},
    };
    for (const auto& c : cases) {
        const std::string_view result = TextBefore(c.text, c.mark);
        EXPECT_EQ(result, c.expected) << c.text << " / " << c.mark;
        expectViewInto(result, c.text);
    }

    // TextBeforeEither cuts at whichever of the two marks comes first in the text. Here the quote
    // and space right after the word come before the quote and bracket.
    const std::string param = "Цвет\" unit=\"\">Red";
    EXPECT_EQ(TextBeforeEither(param, "\">", "\" "), "Цвет");
    // The next two calls swap the arguments and get the same "a", so argument order does not
    // decide which mark wins.
    EXPECT_EQ(TextBeforeEither("a;b,c", ",", ";"), "a");
    EXPECT_EQ(TextBeforeEither("a;b,c", ";", ","), "a");
    EXPECT_EQ(TextBeforeEither("abc", ",", ";"), "abc");
    expectViewInto(TextBeforeEither(param, "\">", "\" "), param);
}

TEST(TextRoutinesTest, TrimBlanks) {
    // Bytes up to space are trimmed from both ends, control bytes \x01 and \x1f included, while
    // inner blanks stay. The multibyte non-breaking space survives on both sides.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" \t\r\nabc \n", "abc"},
        {"   ", ""},
        {"", ""},
        {"a b", "a b"},
        {"\x01x\x1f", "x"},
        {"\u00A0x\u00A0", "\u00A0x\u00A0"},  // the non-breaking space is no blank
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(TrimBlanks(text), expected) << text;
        // TrimBlanks is called again here because the view must come from the long-lived text, not
        // from a value compared and thrown away.
        expectViewInto(TrimBlanks(text), text);
    }
}

TEST(TextRoutinesTest, StripCData) {
    // With an opening marker, the result is the trimmed content up to the first closing marker.
    // Text before the opening and after that closing is dropped, and an unclosed opening gives
    // empty. With no opening, the text is only trimmed and a stray "]]>" stays.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  word \r\n", "word"},
        {"<![CDATA[open", ""},
        {"<![CDATA[]]>", ""},
        {"<![CDATA[ Товар ]]>", "Товар"},
        {"before<![CDATA[ Текст «А» ]]>after<![CDATA[two]]>", "Текст «А»"},
        {"no opening ]]> ", "no opening ]]>"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(StripCData(text), expected) << text;
}

TEST(TextRoutinesTest, CleanDescription) {
    // The rows show tags removed whatever their case, &quot; removed, &nbsp; turned into a space
    // and &mdash; into "-". The &amp;, &lt; and &gt; entities are kept as written.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<p>One</p><br>Two &quot;x&quot;", "One\nTwo x"},
        // From the first ">" that comes before a "<" on, tags stay.
        {"a > b <i>c</i>", "a > b <i>c</i>"},
        {"<b>x</b> 5 > 3 <i>y</i>", "x 5 > 3 <i>y</i>"},
        {"<p>Опис&nbsp;товару</p>\r\n\t<p>Ціна &mdash; низька</p>", "Опис товару\n Ціна - низька"},
        // Two blanks between line feeds survive as one.
        {"a\n  \nb", "a\n \nb"},
        {"a\n \n \nb", "a\nb"},
        {"&amp; &lt;x&gt;", "&amp; &lt;x&gt;"},
        {"<P>upper</P>", "upper"},
        {"<BR>x<br/>y", "x y"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(CleanDescription(text), expected) << text;
}

TEST(TextRoutinesTest, NormalizeNumber) {
    // Empty, NULL in either case and text with no digits all give "0.00". Spaces, the non-breaking
    // space and letters are dropped, so "1e6" becomes "16". With a dot present commas vanish
    // ("1,234.50" and "1.234,50"). Without one, only the first comma becomes a dot ("1,2,3" gives
    // "1.2,3"). Signs are kept.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "0.00"},
        {"NULL", "0.00"},
        {"Null", "0.00"},
        {"abc", "0.00"},
        {"1 234,50 грн", "1234.50"},
        {"12\u00A0345", "12345"},
        {"1,234.50", "1234.50"},
        {"1.234,50", "1.23450"},
        {"1.234.567", "1.234.567"},
        {"1,2,3", "1.2,3"},
        {"1e6", "16"},
        {"-15 $", "-15"},
        {"+3", "+3"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(NormalizeNumber(text), expected) << text;
}

TEST(TextRoutinesTest, ExtractDigits) {
    // Only digits are kept. A ten-digit result starting with 0, as in the two phone-style rows,
    // gains a leading "38". Nine and eleven digit results are left unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ABC-12", "12"},
        {"0501234567", "380501234567"},
        {"050-123-45-67", "380501234567"},
        {"123456789", "123456789"},
        {"12345678901", "12345678901"},
        {"abc", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ExtractDigits(text), expected) << text;

    // Prefixed ten-digit ids do not fit 32 bits; they need the 64-bit reading.
    EXPECT_THROW(ParseInt(ExtractDigits("0501234567")), ConversionError);
    // 380501234567 exceeds 2147483647, the largest 32-bit value, so only ParseInt64 can hold it.
    EXPECT_EQ(ParseInt64(ExtractDigits("0501234567")), 380501234567);
}

TEST(TextRoutinesTest, XmlEscapeAndSqlQuote) {
    // XmlEscape rewrites the five XML special characters. Control bytes and tab pass through
    // untouched, as the third row shows. SqlQuote doubles single quotes only, leaving double
    // quotes and backslashes alone.
    EXPECT_EQ(XmlEscape("a\"b"), "a&quot;b");
    EXPECT_EQ(XmlEscape("&<>'"), "&amp;&lt;&gt;&apos;");
    EXPECT_EQ(XmlEscape("Товар\x01\t"), "Товар\x01\t");
    EXPECT_EQ(XmlEscape(""), "");
    EXPECT_EQ(SqlQuote("O'Brien"), "O''Brien");
    EXPECT_EQ(SqlQuote("''"), "''''");
    EXPECT_EQ(SqlQuote("\"x\\"), "\"x\\");
    EXPECT_STREQ(FlagText(true), "1");
    EXPECT_STREQ(FlagText(false), "0");
}

// A float and its expected text at two and at three decimals.
struct FixedCase {
    float value;
    const char* two;
    const char* three;
};

TEST(TextRoutinesTest, FormatFixed) {
    // Rounding follows the float's exact value, with halves away from zero. 0.125 is exact and
    // gives "0.13", and -100.125 gives "-100.13". The float nearest 2.675 lies just below it,
    // giving "2.67". A result that rounds to zero carries no minus sign, so -0.004 prints as
    // "0.00" at two decimals but "-0.004" at three.
    const std::vector<FixedCase> cases = {
        {0.125f, "0.13", "0.125"},
        {1234567.89f, "1234567.88", "1234567.875"},  // the float is 1234567.875
        {-1.005f, "-1.00", "-1.005"},                // just above -1.005
        {1234.5f, "1234.50", "1234.500"},
        {0.0f, "0.00", "0.000"},
        {-0.0f, "0.00", "0.000"},
        {-0.004f, "0.00", "-0.004"},
        {-0.0004f, "0.00", "0.000"},
        {2.675f, "2.67", "2.675"},
        {100.125f, "100.13", "100.125"},
        {-100.125f, "-100.13", "-100.125"},
        {0.0005f, "0.00", "0.001"},
        {12.3456f, "12.35", "12.346"},
        {1e-30f, "0.00", "0.000"},
        {16777216.0f, "16777216.00", "16777216.000"},
        // Around 10^17 scaled, the decimal expansion takes over.
        {1e15f, "999999986991104.00", "999999986991104.000"},
        {1e17f, "99999998430674944.00", "99999998430674944.000"},
        // Only 18 significant digits are written; the rest are zeros.
        {std::numeric_limits<float>::max(), "340282346638528860000000000000000000000.00",
         "340282346638528860000000000000000000000.000"},
        {-3e38f, "-300000000549775576000000000000000000000.00",
         "-300000000549775576000000000000000000000.000"},
        {std::numeric_limits<float>::infinity(), "INF", "INF"},
        {-std::numeric_limits<float>::infinity(), "-INF", "-INF"},
        {std::numeric_limits<float>::quiet_NaN(), "NAN", "NAN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFixed2(c.value), c.two) << c.value;
        EXPECT_EQ(FormatFixed3(c.value), c.three) << c.value;
    }
}

// AppendFixed adds to the string instead of replacing it. At 0 decimals 2.5 rounds away from zero
// to "3" and -0.4 gives an unsigned "0". Nine decimals expose the float nearest 0.1. Decimals of
// 10 or -1 throw std::invalid_argument.
TEST(TextRoutinesTest, AppendFixedAppends) {
    std::string out = "price=";
    AppendFixed(out, 1.5f, 2);
    out += ';';
    AppendFixed(out, 2.5f, 0);
    out += ';';
    AppendFixed(out, -0.4f, 0);
    out += ';';
    AppendFixed(out, 0.1f, 9);
    EXPECT_EQ(out, "price=1.50;3;0;0.100000001");
    EXPECT_THROW(AppendFixed(out, 1.0f, 10), std::invalid_argument);
    EXPECT_THROW(AppendFixed(out, 1.0f, -1), std::invalid_argument);
}

// The format's definition taken literally: the 18-digit decimal expansion,
// rounded as a digit string with halves away from zero.
std::string referenceFixed(float value, int decimals) {
    char sci[64];
    // The float widens to double exactly. Scientific format with precision 17 writes 18
    // significant digits as d.ddddde±xx.
    const auto r = std::to_chars(sci, sci + sizeof sci, std::fabs(static_cast<double>(value)),
                                 std::chars_format::scientific, 17);
    const std::string text(sci, r.ptr);
    const std::size_t e = text.find('e');
    // The digit before the point is joined to the 17 after it, dropping the point. For 0.125 the
    // digits are "125000000000000000" and the exponent is -1.
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    const int exponent = std::stoi(text.substr(e + 1));
    // digits[i] has weight 10^(exponent - i); keep those down to 10^-decimals.
    const int keep = exponent + 1 + decimals;
    // Trace for 0.125 at 2 decimals: keep = -1 + 1 + 2 = 2, kept "12", and digits[2] is '5', so it
    // rounds up to "13".
    std::string kept;  // most significant first, possibly empty
    bool roundUp = false;
    // When every digit is kept, no rounding is needed and zeros pad the integer part of large
    // values. A negative keep leaves kept empty and roundUp false, so the value prints as zero.
    if (keep >= static_cast<int>(digits.size())) {
        kept = digits + std::string(keep - digits.size(), '0');
    } else if (keep >= 0) {
        kept = digits.substr(0, keep);
        roundUp = digits[keep] >= '5';
    }
    if (roundUp) {
        // A carry turns trailing 9s into 0s and prepends a 1 when every digit was 9, so "99"
        // becomes "100".
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[i] == '9') kept[i--] = '0';
        if (i < 0)
            kept.insert(0, "1");
        else
            ++kept[i];
    }
    // Leading zeros are stripped, then the string is padded back to at least decimals + 1 digits.
    // "13" becomes "013", which prints as "0.13".
    const std::size_t first = kept.find_first_not_of('0');
    kept = first == std::string::npos ? "" : kept.substr(first);
    if (static_cast<int>(kept.size()) < decimals + 1)
        kept.insert(0, decimals + 1 - kept.size(), '0');
    // The sign is written only if some digit is nonzero, matching the unsigned "0.00" expected for
    // -0.004.
    std::string out = (value < 0 && kept.find_first_not_of('0') != std::string::npos) ? "-" : "";
    out += kept.substr(0, kept.size() - decimals);
    if (decimals > 0) out += "." + kept.substr(kept.size() - decimals);
    return out;
}

TEST(TextRoutinesTest, FormatFixedMatchesDecimalExpansionRounding) {
    std::vector<float> values;
    // Halves and near-halves of cents and mils, on both sides.
    for (int k = -200000; k <= 200000; k += 41) {
        // k runs from -200000 to 200000 in steps of 41. The bases are multiples of half a cent,
        // multiples of half a mil, halves plus 0.005, and large values with a 0.0005 fraction.
        // Each base and its two float neighbours are tested.
        for (double base : {k / 200.0, k / 2000.0, k / 2.0 + 0.005, k * 1000.0 + 0.0005}) {
            const auto f = static_cast<float>(base);
            values.push_back(f);
            values.push_back(std::nextafter(f, 0.0f));
            values.push_back(std::nextafter(f, f < 0 ? -HUGE_VALF : HUGE_VALF));
        }
    }
    // Spread over every exponent.
    std::uint32_t state = 12345;
    // A fixed-seed linear congruential generator makes the run repeatable. Each 32-bit state is
    // read as float bits, so the values spread over every exponent. Non-finite patterns are
    // skipped because the table above covers them.
    for (int i = 0; i < 50000; ++i) {
        state = state * 1664525u + 1013904223u;
        float f;
        std::memcpy(&f, &state, sizeof f);
        if (std::isfinite(f)) values.push_back(f);
    }
    // Every mismatch is counted, but only the first ten are reported, so a broken formatter does
    // not flood the output.
    int mismatches = 0;
    for (float f : values) {
        for (int decimals : {2, 3}) {
            const std::string got = decimals == 2 ? FormatFixed2(f) : FormatFixed3(f);
            const std::string want = referenceFixed(f, decimals);
            if (got != want && ++mismatches <= 10)
                ADD_FAILURE() << "value " << static_cast<double>(f) << ": " << got << " vs "
                              << want;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(TextRoutinesTest, ParseIntAccepts) {
    // Leading spaces, a '+' sign and leading zeros are accepted across the full 32-bit range. Hex
    // may be prefixed with "$", "x", "X" or "0x", with the sign placed before the prefix.
    // "-$80000000" reaches the minimum only through the minus sign.
    const std::vector<std::pair<std::string, std::int32_t>> cases = {
        {"0", 0},
        {"  42", 42},
        {"+7", 7},
        {"007", 7},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483647", 2147483647},
        {"$FF", 255},
        {"xff", 255},
        {"X1A", 26},
        {"0x10", 16},
        {"-$10", -16},
        {"$7FFFFFFF", 2147483647},
        {"-$80000000", std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ParseInt(text), expected) << text;
}

TEST(TextRoutinesTest, ParseIntRejects) {
    // A leading tab and any trailing blank are refused, although leading spaces are allowed. Hex
    // magnitudes above 7FFFFFFF are refused without a minus, even though they fit in 32 unsigned
    // bits. A lone prefix or sign and non-ASCII digits are refused too.
    const std::vector<std::string> cases = {
        "",  " ",   "42 ", "4 2", "\t42",      "2147483648", "-2147483649", "$",  "0x",
        "-", "+-1", "1.0", "12a", "$80000000", "$FFFFFFFF",  "- 1",         "$G", "١٢",
    };
    for (const auto& text : cases) {
        try {
            ParseInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const ConversionError& e) {
            // The message quotes the whole input, so callers can match it exactly.
            EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
        }
    }
}

TEST(TextRoutinesTest, ParseInt64) {
    // The same syntax as ParseInt at 64 bits: both limits are accepted, one past either limit is
    // refused, and so are a trailing blank and empty text.
    EXPECT_EQ(ParseInt64("380501234567"), 380501234567);
    EXPECT_EQ(ParseInt64(" -9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(ParseInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(ParseInt64("$10"), 16);
    for (const std::string text : {"9223372036854775808", "-9223372036854775809", "1 ", ""}) {
        try {
            ParseInt64(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
        }
    }
}

TEST(TextRoutinesTest, ParseFloatAccepts) {
    // Unlike ParseInt, blanks such as tab and newline are trimmed on both sides. Digits may be
    // missing on one side of the point, and a long underflowing fraction reads as 0.
    const std::vector<std::pair<std::string, double>> cases = {
        {"1.5", 1.5},  {"  -2.25  ", -2.25}, {"+3", 3.0},
        {"1.", 1.0},   {".5", 0.5},          {"-.5", -0.5},
        {"0.00", 0.0}, {"1234.50", 1234.5},  {"\t7\n", 7.0},
        {"0.1", 0.1},  {"007.250", 7.25},    {"0." + std::string(400, '0') + "1", 0.0},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ParseFloat(text), expected) << text;
    // "-0" must keep its sign bit; comparing with == alone could not tell it from +0.
    EXPECT_TRUE(std::signbit(ParseFloat("-0")));
}

TEST(TextRoutinesTest, ShortPieceCutsLongTextsAtACharacter) {
    // ShortPiece counts characters, not bytes, and adds "..." only when it cuts. Row four shows
    // the default limit is 100 characters.
    EXPECT_EQ(ShortPiece("abc", 3), "abc");
    EXPECT_EQ(ShortPiece("abcd", 3), "abc...");
    EXPECT_EQ(ShortPiece("Цена за штуку", 4), "Цена...");
    EXPECT_EQ(ShortPiece(std::string(400, '9')), std::string(100, '9') + "...");
}

TEST(TextRoutinesTest, ParseFloatRejects) {
    // Exponents, commas, inf, nan and hex are refused. 400 nines exceed the range of a double, and
    // that text is also the long one quoted only in part.
    const std::vector<std::string> cases = {
        "",   ".",   "-",   "+",   "1.2.3", "1e5", "1,5",  "- 1",
        "1-", "--1", "abc", "1 2", "inf",   "nan", "0x10", std::string(400, '9'),
    };
    for (const auto& text : cases) {
        try {
            ParseFloat(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const ConversionError& e) {
            // A long text is quoted only in part.
            EXPECT_EQ(std::string(e.what()),
                      "'" + ShortPiece(text) + "' is not a valid floating point value");
        }
    }
}

TEST(TextRoutinesTest, ToSingle) {
    // Values beyond float range become infinity with their sign kept.
    constexpr float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(ToSingle(0.1), 0.1f);
    EXPECT_EQ(ToSingle(1e39), inf);
    EXPECT_EQ(ToSingle(-1e39), -inf);
    EXPECT_EQ(ToSingle(std::numeric_limits<float>::max()), std::numeric_limits<float>::max());
    // Within half a unit above the largest float, rounding still gives it.
    EXPECT_EQ(ToSingle(0x1.fffffefp127), std::numeric_limits<float>::max());
    // 0x1.ffffffp127 is exactly halfway between the largest float and 2^128, and the test expects
    // it to give infinity.
    EXPECT_EQ(ToSingle(0x1.ffffffp127), inf);
}

}  // namespace
}  // namespace tarnwell::base
