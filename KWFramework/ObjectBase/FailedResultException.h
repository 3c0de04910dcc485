#pragma once

#include <exception>
#include <string>

namespace KW {

// The standard kind behind "Failed Result" exceptions: a result code that the
// caller could not handle.
class FailedResultException : public std::exception {
public:
    explicit FailedResultException(std::string message) : mMessage(std::move(message)) {}
    explicit FailedResultException(const char* message) : mMessage(message) {}

    const char* what() const noexcept override { return mMessage.c_str(); }

private:
    std::string mMessage;
};

} // namespace KW
