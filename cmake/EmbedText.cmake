# Turns a text file into a C++ source that defines it as a string.
file(READ ${INPUT} content)
set(delim "tarnwell_raw")
file(WRITE ${OUTPUT}
  "// Generated from ${INPUT}; edit that file instead.\n"
  "#include \"db/SchemaText.h\"\n"
  "namespace tarnwell::db {\n"
  "const char* const kSchemaSql = R\"${delim}(${content})${delim}\";\n"
  "}\n")
