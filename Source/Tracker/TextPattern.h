#pragma once

#include <memory>
#include <optional>
#include <string>

namespace Corvane {

// A case-insensitive regular expression that is searched anywhere in a text. Copies share the
// compiled expression. The expression engine stays out of this header: every file that includes
// the application object reaches it.
class TextPattern {
public:
    enum class Grammar {
        PosixExtended,
        ECMAScript,
    };

    // Nothing when the expression does not compile.
    static std::optional<TextPattern> Compile(const std::string& expression, Grammar grammar);

    // A pattern made without an expression is found in no text.
    TextPattern() = default;

    bool IsFoundIn(const std::string& text) const;

private:
    struct Compiled;

    explicit TextPattern(std::shared_ptr<const Compiled> compiled);

    std::shared_ptr<const Compiled> mCompiled;
};

}  // namespace Corvane
