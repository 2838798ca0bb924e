#include "window-platform/core/Expression.h"

#include "window-platform/core/TextFunctions.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace wp {

struct Expression::Node {
    enum class Kind { Literal, Column, Unary, Binary, Call } kind = Kind::Literal;
    Value literal;
    std::string name; // column, operator or function
    std::vector<std::shared_ptr<const Node>> operands;
    int depth = 0; // operators down to the deepest leaf; a leaf is 0
};

namespace {

using Node = Expression::Node;
using NodePtr = std::shared_ptr<const Node>;

struct Token {
    enum class Kind { End, Name, Text, Number, Symbol } kind = Kind::End;
    std::string text;
};

class Parser {
public:
    explicit Parser(std::string_view source)
        : m_source(source)
    {
        advance();
    }

    NodePtr parseAll()
    {
        NodePtr root = parseOr();
        if (!root || m_token.kind != Token::Kind::End || m_failed)
            return nullptr;
        return root;
    }

private:
    static bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#'; }

    void advance()
    {
        while (m_at < m_source.size() && std::isspace(static_cast<unsigned char>(m_source[m_at])))
            ++m_at;
        m_token = Token{};
        if (m_at >= m_source.size())
            return;
        const char c = m_source[m_at];
        if (c == '\'' || c == '"')
            return readText(c);
        if (std::isdigit(static_cast<unsigned char>(c))
            || (c == '.' && m_at + 1 < m_source.size() && std::isdigit(static_cast<unsigned char>(m_source[m_at + 1]))))
            return readWhile(
                Token::Kind::Number, [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) || ch == '.'; });
        if (isNameChar(c) || static_cast<unsigned char>(c) >= 0x80)
            return readWhile(
                Token::Kind::Name, [](char ch) { return isNameChar(ch) || static_cast<unsigned char>(ch) >= 0x80; });
        for (std::string_view symbol : {"<>", "<=", ">=", "=", "<", ">", "(", ")", ",", "+", "-"}) {
            if (m_source.substr(m_at, symbol.size()) == symbol) {
                m_token = {Token::Kind::Symbol, std::string(symbol)};
                m_at += symbol.size();
                return;
            }
        }
        m_failed = true;
        m_at = m_source.size();
    }

    template <typename Predicate> void readWhile(Token::Kind kind, Predicate accept)
    {
        const std::size_t start = m_at;
        while (m_at < m_source.size() && accept(m_source[m_at]))
            ++m_at;
        m_token = {kind, std::string(m_source.substr(start, m_at - start))};
    }

    void readText(char quote)
    {
        std::string text;
        for (++m_at; m_at < m_source.size(); ++m_at) {
            const char c = m_source[m_at];
            if (c == '~' && m_at + 1 < m_source.size()) {
                text += m_source[++m_at];
            } else if (c == quote) {
                ++m_at;
                m_token = {Token::Kind::Text, std::move(text)};
                return;
            } else {
                text += c;
            }
        }
        m_failed = true; // unterminated literal
    }

    bool isKeyword(std::string_view word) const
    {
        return m_token.kind == Token::Kind::Name && asciiLowerEquals(m_token.text, word);
    }
    static bool asciiLowerEquals(std::string_view a, std::string_view b) { return lower(a) == b; }
    bool isSymbol(std::string_view symbol) const
    {
        return m_token.kind == Token::Kind::Symbol && m_token.text == symbol;
    }

    // Null (and the parse failed) when the node would stand deeper than kMaxExpressionDepth.
    NodePtr make(Node::Kind kind, std::string name, std::vector<NodePtr> operands)
    {
        int depth = 0; // a column is a leaf
        for (const NodePtr& operand : operands)
            depth = std::max(depth, operand->depth + 1);
        if (depth > kMaxExpressionDepth) {
            m_failed = true;
            return nullptr;
        }
        auto node = std::make_shared<Node>();
        node->kind = kind;
        node->name = std::move(name);
        node->operands = std::move(operands);
        node->depth = depth;
        return node;
    }

    // One level of the parser's own recursion (a parenthesis, a call's arguments, a
    // `not` or a sign); false, and the parse failed, past kMaxExpressionDepth.
    class Level {
    public:
        explicit Level(Parser& parser)
            : m_parser(parser)
        {
            if (++m_parser.m_levels > kMaxExpressionDepth)
                m_parser.m_failed = true;
        }
        ~Level() { --m_parser.m_levels; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
        bool entered() const { return !m_parser.m_failed; }

    private:
        Parser& m_parser;
    };

    NodePtr parseOr()
    {
        NodePtr left = parseAnd();
        while (left && isKeyword("or")) {
            advance();
            NodePtr right = parseAnd();
            left = right ? make(Node::Kind::Binary, "or", {left, right}) : nullptr;
        }
        return left;
    }

    NodePtr parseAnd()
    {
        NodePtr left = parseNot();
        while (left && isKeyword("and")) {
            advance();
            NodePtr right = parseNot();
            left = right ? make(Node::Kind::Binary, "and", {left, right}) : nullptr;
        }
        return left;
    }

    NodePtr parseNot()
    {
        if (isKeyword("not")) {
            const Level level(*this);
            if (!level.entered())
                return nullptr;
            advance();
            NodePtr operand = parseNot();
            return operand ? make(Node::Kind::Unary, "not", {operand}) : nullptr;
        }
        return parseComparison();
    }

    NodePtr parseComparison()
    {
        NodePtr left = parseSum();
        for (std::string_view op : {"=", "<>", "<", ">", "<=", ">="}) {
            if (left && isSymbol(op)) {
                advance();
                NodePtr right = parseSum();
                return right ? make(Node::Kind::Binary, std::string(op), {left, right}) : nullptr;
            }
        }
        return left;
    }

    NodePtr parseSum()
    {
        NodePtr left = parsePrimary();
        while (left && (isSymbol("+") || isSymbol("-"))) {
            std::string op = m_token.text;
            advance();
            NodePtr right = parsePrimary();
            left = right ? make(Node::Kind::Binary, op, {left, right}) : nullptr;
        }
        return left;
    }

    NodePtr parsePrimary()
    {
        if (m_failed)
            return nullptr;
        Token token = m_token;
        if (token.kind == Token::Kind::Text || token.kind == Token::Kind::Number) {
            advance();
            auto node = std::make_shared<Node>();
            node->literal = token.kind == Token::Kind::Text ? Value(token.text) : numberValue(token.text);
            return node;
        }
        if (isSymbol("-")) {
            const Level level(*this);
            if (!level.entered())
                return nullptr;
            advance();
            NodePtr operand = parsePrimary();
            return operand ? make(Node::Kind::Unary, "-", {operand}) : nullptr;
        }
        if (isSymbol("(")) {
            const Level level(*this);
            if (!level.entered())
                return nullptr;
            advance();
            NodePtr inner = parseOr();
            if (!inner || !isSymbol(")"))
                return nullptr;
            advance();
            return inner;
        }
        if (token.kind != Token::Kind::Name)
            return nullptr;
        advance();
        if (!isSymbol("("))
            return make(Node::Kind::Column, lower(token.text), {});
        return parseCall(lower(token.text));
    }

    NodePtr parseCall(std::string name)
    {
        const Level level(*this);
        if (!level.entered())
            return nullptr;
        advance(); // (
        std::vector<NodePtr> arguments;
        while (!isSymbol(")")) {
            NodePtr argument = parseOr();
            if (!argument)
                return nullptr;
            arguments.push_back(argument);
            if (isSymbol(","))
                advance();
            else if (!isSymbol(")"))
                return nullptr;
        }
        advance();
        return make(Node::Kind::Call, std::move(name), std::move(arguments));
    }

    static Value numberValue(const std::string& text)
    {
        if (text.find('.') == std::string::npos)
            return Value(static_cast<long long>(longOf(text)));
        return Value(Value(text).toReal());
    }

    std::string_view m_source;
    std::size_t m_at = 0;
    Token m_token;
    bool m_failed = false;
    int m_levels = 0;
};

bool truthy(const Value& v) { return !v.isNull() && (v.isText() ? false : v.toReal() != 0.0); }
Value boolean(bool b) { return Value(b ? 1 : 0); }

int compare(const Value& a, const Value& b)
{
    if (a.isNumeric() || b.isNumeric()) {
        const double x = a.toReal();
        const double y = b.toReal();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const std::string x = a.toText();
    const std::string y = b.toText();
    return x < y ? -1 : (x > y ? 1 : 0);
}

std::optional<Value> evaluateNode(const Node& node, const Expression::ColumnReader& columns);

std::optional<Value> evaluateComparison(const std::string& op, const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return boolean(false);
    const int c = compare(a, b);
    if (op == "=")
        return boolean(c == 0);
    if (op == "<>")
        return boolean(c != 0);
    if (op == "<")
        return boolean(c < 0);
    if (op == ">")
        return boolean(c > 0);
    if (op == "<=")
        return boolean(c <= 0);
    return boolean(c >= 0);
}

std::optional<Value> evaluateBinary(const Node& node, const Expression::ColumnReader& columns)
{
    const auto a = evaluateNode(*node.operands[0], columns);
    const auto b = evaluateNode(*node.operands[1], columns);
    if (!a || !b)
        return std::nullopt;
    if (node.name == "and")
        return boolean(truthy(*a) && truthy(*b));
    if (node.name == "or")
        return boolean(truthy(*a) || truthy(*b));
    if (node.name == "+" || node.name == "-") {
        if (a->isNull() || b->isNull())
            return Value();
        if (node.name == "+" && a->isText() && b->isText())
            return Value(a->toText() + b->toText());
        if (a->isInteger() && b->isInteger()) {
            // A whole number that overflows gives 0, the platform's rule for numbers that
            // do not fit, never undefined behaviour.
            std::int64_t result = 0;
            const bool overflow = node.name == "+" ? __builtin_add_overflow(a->toInteger(), b->toInteger(), &result)
                                                   : __builtin_sub_overflow(a->toInteger(), b->toInteger(), &result);
            return Value(static_cast<long long>(overflow ? 0 : result));
        }
        return Value(node.name == "+" ? a->toReal() + b->toReal() : a->toReal() - b->toReal());
    }
    return evaluateComparison(node.name, *a, *b);
}

long argumentLong(const std::vector<Value>& args, std::size_t i, long fallback)
{
    return i < args.size() ? static_cast<long>(args[i].toInteger()) : fallback;
}

std::optional<Value> evaluateCall(const Node& node, const Expression::ColumnReader& columns)
{
    std::vector<Value> args;
    for (const auto& operand : node.operands) {
        auto v = evaluateNode(*operand, columns);
        if (!v)
            return std::nullopt;
        args.push_back(*v);
    }
    const std::string& f = node.name;
    if (f == "isnull")
        return args.size() == 1 ? std::optional<Value>(boolean(args[0].isNull())) : std::nullopt;
    if (args.empty() || args.size() > 3)
        return std::nullopt;
    if (args[0].isNull())
        return Value();
    const std::string text = args[0].toText();
    if (f == "trim")
        return Value(trim(text));
    if (f == "upper")
        return Value(upper(text));
    if (f == "lower")
        return Value(lower(text));
    if (f == "len")
        return Value(len(text));
    if (f == "left")
        return Value(left(text, argumentLong(args, 1, 0)));
    if (f == "right")
        return Value(right(text, argumentLong(args, 1, 0)));
    if (f == "mid")
        return Value(mid(text, argumentLong(args, 1, 1), argumentLong(args, 2, kRest)));
    if (f == "pos" && args.size() >= 2)
        return Value(pos(text, args[1].toText(), argumentLong(args, 2, 1)));
    return std::nullopt;
}

std::optional<Value> evaluateNode(const Node& node, const Expression::ColumnReader& columns)
{
    switch (node.kind) {
    case Node::Kind::Literal:
        return node.literal;
    case Node::Kind::Column:
        return columns(node.name);
    case Node::Kind::Unary: {
        const auto v = evaluateNode(*node.operands[0], columns);
        if (!v)
            return std::nullopt;
        if (node.name == "not")
            return boolean(!truthy(*v));
        if (v->isNull())
            return Value();
        if (v->isInteger()) {
            std::int64_t negated = 0;
            return Value(static_cast<long long>(__builtin_sub_overflow(0, v->toInteger(), &negated) ? 0 : negated));
        }
        return Value(-v->toReal());
    }
    case Node::Kind::Binary:
        return evaluateBinary(node, columns);
    case Node::Kind::Call:
        return evaluateCall(node, columns);
    }
    return std::nullopt;
}

} // namespace

std::string expressionLiteral(std::string_view text)
{
    std::string literal = "'";
    for (char c : text) {
        if (c == '\'' || c == '"' || c == '~')
            literal += '~';
        literal += c;
    }
    return literal + "'";
}

Expression::~Expression() = default;

std::optional<Expression> Expression::parse(std::string_view text)
{
    NodePtr root = Parser(text).parseAll();
    if (!root)
        return std::nullopt;
    return Expression(root);
}

std::optional<Value> Expression::evaluate(const ColumnReader& columns) const { return evaluateNode(*m_root, columns); }

std::optional<bool> Expression::test(const ColumnReader& columns) const
{
    const auto v = evaluate(columns);
    if (!v)
        return std::nullopt;
    return truthy(*v);
}

} // namespace wp
