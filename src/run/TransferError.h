#pragma once
// A failed network transfer (name resolution, connection, TLS, an HTTP error
// status, a broken or stalled transfer, an address that is not http or https),
// carrying a readable message.

#include <stdexcept>

namespace tarnwell::run {

class TransferError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tarnwell::run
