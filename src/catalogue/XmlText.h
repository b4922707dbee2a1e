#pragma once
// Texts as the catalogue may hold them. The catalogue must stay well-formed XML
// 1.0 whatever a supplier delivered, so characters XML forbids (controls other
// than tab, line feed and carriage return, U+FFFE, U+FFFF) and bytes that are
// not well-formed UTF-8 (lone surrogates among them) are dropped on the way out.

#include <string>
#include <string_view>

namespace tarnwell::catalogue {

// Appends text as character data or an attribute value: "&", "<", ">", "'" and
// "\"" become the entities XmlEscape writes for them.
void AppendXmlEscaped(std::string& out, std::string_view text);

// Appends text as the content of a CDATA section. A "]]>" inside would end the
// section early, so it is split over two sections: "]]]]><![CDATA[>".
void AppendCDataContent(std::string& out, std::string_view text);

}  // namespace tarnwell::catalogue
