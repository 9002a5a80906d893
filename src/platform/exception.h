#pragma once
// The failure type of the whole program: its message is what the user reads.
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// Fills the first "%s" of a message template (the program's texts have at most one).
std::string FormatMessage(const std::string& templ, const std::string& arg);
