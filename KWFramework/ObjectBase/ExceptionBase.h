#pragma once

namespace KW {

// Marks an exception as the framework's own; What gives the same text as the
// standard what().
class ExceptionBase {
public:
    virtual ~ExceptionBase() = default;
    virtual const char* What() const noexcept = 0;

protected:
    ExceptionBase() = default;
    ExceptionBase(const ExceptionBase&) = default;
    ExceptionBase& operator=(const ExceptionBase&) = default;
};

} // namespace KW
