#include "Source/Tracker/TextPattern.h"

#include <regex>

namespace Corvane {

struct TextPattern::Compiled {
    std::regex expression;
};

std::optional<TextPattern> TextPattern::Compile(const std::string& expression, Grammar grammar) {
    const auto syntax = grammar == Grammar::PosixExtended ? std::regex::extended : std::regex::ECMAScript;
    try {
        return TextPattern(std::make_shared<const Compiled>(
            Compiled{std::regex(expression, syntax | std::regex::icase | std::regex::nosubs | std::regex::optimize)}));
    } catch (const std::regex_error&) {
        return std::nullopt;
    }
}

TextPattern::TextPattern(std::shared_ptr<const Compiled> compiled) : mCompiled(std::move(compiled)) {}

bool TextPattern::IsFoundIn(const std::string& text) const {
    return mCompiled && std::regex_search(text, mCompiled->expression);
}

}  // namespace Corvane
