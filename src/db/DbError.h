#pragma once
// A failing open or statement, carrying the driver's message.

#include <stdexcept>

namespace tarnwell::db {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tarnwell::db
