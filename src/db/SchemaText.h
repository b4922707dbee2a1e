#pragma once
// The delivered schema, compiled in from schema.sql.

namespace tarnwell::db {
extern const char* const kSchemaSql;
}
