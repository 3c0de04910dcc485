/*
 * Turns run-time type information into the type names that the framework shows. GetTypeName
 * demangles the name and hands it to FormatTypeName, which runs a recursive descent reader over it
 * and writes the text anew in the framework's style. The reader keeps one position that only moves
 * forward, and the read functions call each other for nested template arguments. A failure at any
 * depth travels up as nullopt, and the demangled text is then returned as it was, so a
 * half-rewritten name never gets out.
 */
#include "KWFramework/ObjectBase/TypeName.h"

#include <cxxabi.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>

namespace KW {

namespace {

bool IsIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$';
}

bool IsBuiltinWord(std::string_view word)
{
    static constexpr std::string_view kWords[] = {
        "void",     "bool",     "char",     "signed",   "unsigned", "short",    "int",
        "long",     "float",    "double",   "wchar_t",  "char8_t",  "char16_t", "char32_t",
        "__int128", "__float128"};
    for (std::string_view known : kWords)
        if (word == known)
            return true;
    return false;
}

// Recursive reader of the demangler's type grammar; every Read... returns
// the rewritten text, or nothing when the input is not understood.
class TypeNameReader {
public:
    explicit TypeNameReader(std::string_view text) : mText(text) {}

    std::optional<std::string> ReadWhole()
    {
        std::optional<std::string> type = ReadType(true);
        SkipBlanks();
        // Text left over means a form the reader does not know: "void (int)" stops at the
        // parenthesis after "void" and is refused as a whole.
        if (!type || mPos != mText.size())
            return std::nullopt;
        return type;
    }

private:
    std::optional<std::string> ReadType(bool classKeyword)
    {
        // Leading qualifiers are collected first and written after the name, so "const int" and
        // "int const" both give "int const".
        SkipBlanks();
        bool isConst = false;
        bool isVolatile = false;
        for (;;) {
            if (TakeWord("const"))
                isConst = true;
            else if (TakeWord("volatile"))
                isVolatile = true;
            else
                break;
        }

        std::string text;
        std::string word = PeekWord();
        if (IsBuiltinWord(word)) {
            // Builtin types can take several words, so "unsigned long" is gathered here as one
            // type and gets no "class" in front.
            while (IsBuiltinWord(word = PeekWord())) {
                if (!text.empty())
                    text += ' ';
                text += word;
                mPos += word.size();
                SkipBlanks();
            }
        } else {
            std::optional<std::string> name = ReadQualifiedName();
            if (!name)
                return std::nullopt;
            // The demangled text does not tell a class from a struct or an enum, so each of them
            // gets the same word.
            text = classKeyword ? "class " + *name : *name;
        }

        if (isConst)
            text += " const";
        if (isVolatile)
            text += " volatile";

        for (;;) {
            SkipBlanks();
            // "&&" has to be tried before "&", or an rvalue reference would come out as " & &".
            if (Take("&&"))
                text += " &&";
            else if (Take("*"))
                text += " *";
            else if (Take("&"))
                text += " &";
            else if (TakeWord("const"))
                text += " const";
            else if (TakeWord("volatile"))
                text += " volatile";
            else
                break;
        }
        return text;
    }

    std::optional<std::string> ReadQualifiedName()
    {
        std::string name;
        for (;;) {
            SkipBlanks();
            if (Take("(anonymous namespace)")) {
                name += "`anonymous namespace'";
            } else {
                std::string word = PeekWord();
                // An empty word means that the next character cannot start a name, as with a
                // parenthesis or the end of the text.
                if (word.empty() || std::isdigit(static_cast<unsigned char>(word[0])) != 0)
                    return std::nullopt;
                name += word;
                mPos += word.size();
            }
            SkipBlanks();
            if (Take("<")) {
                std::optional<std::string> arguments = ReadTemplateArguments();
                if (!arguments)
                    return std::nullopt;
                name += '<';
                name += *arguments;
                // Nested closing brackets are kept apart: "A<B<int>>" and "A<B<int> >" both become
                // "class A<class B<int> >". An empty list ends in '<' here and stays "<>".
                if (name.back() == '>')
                    name += ' ';
                name += '>';
            }
            SkipBlanks();
            if (!Take("::"))
                return name;
            name += "::";
        }
    }

    // Called with the opening bracket already taken; takes the closing one too, but leaves writing
    // both to ReadQualifiedName.
    std::optional<std::string> ReadTemplateArguments()
    {
        std::string arguments;
        SkipBlanks();
        if (Take(">"))
            return arguments;
        for (;;) {
            std::optional<std::string> argument = ReadTemplateArgument();
            if (!argument)
                return std::nullopt;
            arguments += *argument;
            SkipBlanks();
            if (Take(">"))
                return arguments;
            if (!Take(","))
                return std::nullopt;
            arguments += ',';
        }
    }

    std::optional<std::string> ReadTemplateArgument()
    {
        SkipBlanks();
        if (mPos >= mText.size())
            return std::nullopt;
        char c = mText[mPos];
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c)) != 0)
            return ReadNumber();
        // The address of a named object as an argument; the name gets no "class" because it is not
        // a type.
        if (c == '&') {
            ++mPos;
            std::optional<std::string> name = ReadQualifiedName();
            if (!name)
                return std::nullopt;
            return "&" + *name;
        }
        // Tested before ReadType, which would otherwise read these words as type names and give
        // "class true".
        if (TakeWord("true"))
            return std::string("true");
        if (TakeWord("false"))
            return std::string("false");
        return ReadType(true);
    }

    // Integer arguments lose the demangler's suffixes (1u, 8ul).
    std::optional<std::string> ReadNumber()
    {
        std::string number;
        if (Take("-"))
            number += '-';
        while (mPos < mText.size() && std::isdigit(static_cast<unsigned char>(mText[mPos])) != 0)
            number += mText[mPos++];
        if (number.empty() || number == "-")
            return std::nullopt;
        while (mPos < mText.size() && (mText[mPos] == 'u' || mText[mPos] == 'l'))
            ++mPos;
        return number;
    }

    std::string PeekWord() const
    {
        std::size_t end = mPos;
        while (end < mText.size() && IsIdentifierChar(mText[end]))
            ++end;
        return std::string(mText.substr(mPos, end - mPos));
    }

    bool TakeWord(std::string_view word)
    {
        // Compares the whole identifier, so a name such as "constant" is not cut after "const".
        if (PeekWord() != word)
            return false;
        mPos += word.size();
        return true;
    }

    bool Take(std::string_view token)
    {
        // mPos never passes the end of mText, which substr needs in order not to throw; near the
        // end it gives a shorter piece that does not match.
        if (mText.substr(mPos, token.size()) != token)
            return false;
        mPos += token.size();
        return true;
    }

    void SkipBlanks()
    {
        while (mPos < mText.size() && mText[mPos] == ' ')
            ++mPos;
    }

    // Only a view: the caller's text must outlive the reader.
    std::string_view mText;
    std::size_t mPos = 0;
};

} // namespace

std::string FormatTypeName(std::string_view demangled)
{
    std::optional<std::string> formatted = TypeNameReader(demangled).ReadWhole();
    return formatted ? *formatted : std::string(demangled);
}

std::string GetTypeName(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it has to be released with free and not
    // delete.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    // Falls back to the raw name from type_info when it cannot be demangled.
    if (status != 0 || !demangled)
        return type.name();
    return FormatTypeName(demangled.get());
}

} // namespace KW
