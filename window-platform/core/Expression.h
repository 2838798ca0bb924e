#pragma once

// The expressions of list filters and finds: column names, literals ('text', "text",
// numbers), comparison (= <> < > <= >=), and/or/not, + (sum, or joining texts),
// parentheses and a few text functions (trim, len, pos, mid, left, right, upper, lower,
// isnull). Text literals use the 4GL's escape character: ~' ~" ~~ stand for the
// character itself. Comparison of texts is case-sensitive; a comparison with a null is
// false. Parsing and evaluation never throw: a malformed expression fails to parse, an
// unknown column fails the evaluation.
//
// Parsing, evaluation and the release of an expression recurse once per level of
// nesting, so an expression nested deeper than kMaxExpressionDepth fails to parse
// rather than run out of stack. Each parenthesis, call, `not` and sign is a level of
// the text, and each operator over the result of another one a level of the
// expression: `a + b + c` nests two deep, `not (a = 1)` two.

#include "window-platform/core/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wp {

// Far beyond what a list's filter or find needs; small enough for any thread's stack.
inline constexpr int kMaxExpressionDepth = 200;

// The literal that stands for `text` inside an expression, quotes and escapes included,
// so that outside text can never change what the expression says.
std::string expressionLiteral(std::string_view text);

class Expression {
public:
    using ColumnReader = std::function<std::optional<Value>(std::string_view column)>;
    struct Node;

    // Empty optional when the text is not a well-formed expression.
    static std::optional<Expression> parse(std::string_view text);

    // The value for one row; empty optional when a column is unknown.
    std::optional<Value> evaluate(const ColumnReader& columns) const;
    // True only for a value that counts as true (a non-zero number, a true comparison).
    std::optional<bool> test(const ColumnReader& columns) const;

    Expression(const Expression&) = default;
    Expression& operator=(const Expression&) = default;
    Expression(Expression&&) = default;
    Expression& operator=(Expression&&) = default;
    ~Expression();

private:
    explicit Expression(std::shared_ptr<const Node> root)
        : m_root(std::move(root))
    {
    }
    std::shared_ptr<const Node> m_root;
};

} // namespace wp
