#pragma once

#include <string>
#include <string_view>
#include <typeinfo>

namespace KW {

// Type names as the framework's messages and default texts show them: the
// word class and the namespace-qualified name ("class KW::LIBuffer"),
// template arguments separated by a bare comma and pointers written " *"
// ("class KW::ConstRCPtr<class KW::LIBuffer,class KW::LIBuffer *>").
std::string GetTypeName(const std::type_info& type);

// Rewrites a name as the C++ ABI demangler prints it into the form above.
// Text that it cannot read is returned unchanged.
std::string FormatTypeName(std::string_view demangled);

template <class T>
std::string GetTypeName()
{
    return GetTypeName(typeid(T));
}

} // namespace KW
