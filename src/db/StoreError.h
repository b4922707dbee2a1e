#pragma once
// A configuration window's statement failed. By the time this is thrown its
// lines (" Err SQL: " + statement, " Err: " + message) are in the log, so the
// window only decides what, if anything, the user is shown.

#include <string>

#include "db/DbError.h"

namespace tarnwell::db {

class StoreError : public DbError {
public:
    StoreError(const std::string& message, std::string statement)
        : DbError(message), m_statement(std::move(statement)) {}

    // The statement that failed, as it would be typed.
    const std::string& statement() const { return m_statement; }

private:
    std::string m_statement;
};

}  // namespace tarnwell::db
