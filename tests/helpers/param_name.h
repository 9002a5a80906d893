#pragma once
// Readable names for parameterised tests: "marker at 20, range -1" becomes
// "MarkerAt20RangeMinus1" (GoogleTest allows letters, digits and "_" only).
#include <cctype>
#include <string>
#include <string_view>

inline std::string ParamName(std::string_view text)
{
    std::string name;
    bool wordStart = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isalnum(c)) {
            name += wordStart ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
            wordStart = false;
        } else {
            if (c == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))
                name += "Minus";
            wordStart = true;
        }
    }
    return name;
}

// "400x300", "Minus30x12": a size or place as a name part.
inline std::string ParamName(int a, int b)
{
    const auto part = [](int v) { return v < 0 ? "Minus" + std::to_string(-static_cast<long long>(v)) : std::to_string(v); };
    return part(a) + "x" + part(b);
}
