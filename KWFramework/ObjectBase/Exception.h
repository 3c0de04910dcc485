#pragma once

#include "KWFramework/ObjectBase/ExceptionBase.h"

#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace KW {

// A framework exception of the standard kind E. It can be caught as itself,
// as E and E's bases, or as ExceptionBase; each gives the same message.
template <class E>
class Exception : public E, public ExceptionBase {
public:
    explicit Exception(const char* message) : E(message) {}
    explicit Exception(const std::string& message) : E(message) {}

    const char* What() const noexcept override { return this->what(); }
};

// std::bad_alloc carries no text of its own; the message is kept in a
// standard exception, whose copies never throw.
template <>
class Exception<std::bad_alloc> : public std::bad_alloc, public ExceptionBase {
public:
    explicit Exception(const char* message) : mText(message) {}
    explicit Exception(const std::string& message) : mText(message) {}

    const char* what() const noexcept override { return mText.what(); }
    const char* What() const noexcept override { return mText.what(); }

private:
    std::runtime_error mText;
};

} // namespace KW
