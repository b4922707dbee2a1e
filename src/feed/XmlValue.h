#pragma once
// Turns the raw text of a feed element or attribute into the plain text a
// customer should see: a CDATA section is unwrapped, otherwise the XML
// references (&amp; &lt; &gt; &quot; &apos; &#NNN; &#xHH;) are decoded.
// A reference that is unknown or malformed stays as written.

#include <string>
#include <string_view>

namespace tarnwell::feed {

// Decodes the predefined entities and character references; a reference to a
// character XML does not allow (such as &#0; or a surrogate) stays as written.
std::string DecodeXmlReferences(std::string_view text);

// For texts a customer reads (names, vendors, codes, descriptions, links):
// base::StripCData when the value holds a CDATA section, else trimmed and decoded.
std::string PlainXmlText(std::string_view value);

// For values whose blanks may matter (currency, parameter names and values):
// base::StripCData when the value holds a CDATA section, else decoded only.
std::string RawXmlText(std::string_view value);

}  // namespace tarnwell::feed
