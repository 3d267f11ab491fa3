#include "support/json/JSONNode.h"

#include "support/helpers/StringHelpers.h"
#include "support/json/JSONReader.h"
#include "support/json/JSONWriter.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace support {

namespace {

// A tree holds only text that its reader accepts back, so that whatever is written
// loads again: ill-formed UTF-8, from the network or anywhere else, becomes U+FFFD.
std::string valid_text(std::string text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return is_valid_utf8(text) ? text : to_valid_utf8(text);
        }
    }
    return text;
}

const JSONNode& shared_null()
{
    static const JSONNode node;
    return node;
}

long long double_to_integer(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit) {
        return std::numeric_limits<long long>::max();
    }
    if (value < -limit) {
        return std::numeric_limits<long long>::min();
    }
    return static_cast<long long>(value); // truncates toward zero
}

std::string_view trim_leading_blanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r')) {
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    return text;
}

double text_to_double(std::string_view text)
{
    text = trim_leading_blanks(text);
    double value = 0.0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc()) {
        return 0.0;
    }
    return value;
}

long long text_to_integer(std::string_view text)
{
    std::string_view digits = trim_leading_blanks(text);
    long long value = 0;
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec == std::errc() && (result.ptr == digits.data() + digits.size() || (*result.ptr != '.' && *result.ptr != 'e' && *result.ptr != 'E'))) {
        return value;
    }
    return double_to_integer(text_to_double(text));
}

} // namespace

JSONNode::JSONNode(JSONType type, std::string name)
    : type_(type)
    , name_(valid_text(std::move(name)))
{
}

void JSONNode::set_name(std::string name)
{
    name_ = valid_text(std::move(name));
}

JSONNode JSONNode::make_null(std::string name) { return JSONNode(JSONType::Null, std::move(name)); }
JSONNode JSONNode::make_object(std::string name) { return JSONNode(JSONType::Object, std::move(name)); }
JSONNode JSONNode::make_array(std::string name) { return JSONNode(JSONType::Array, std::move(name)); }

JSONNode JSONNode::make_string(std::string name, std::string value)
{
    JSONNode node(JSONType::String, std::move(name));
    node.text_ = valid_text(std::move(value));
    return node;
}

JSONNode JSONNode::make_number(std::string name, double value)
{
    JSONNode node(JSONType::Number, std::move(name));
    node.set_number(value);
    return node;
}

JSONNode JSONNode::make_integer(std::string name, long long value)
{
    JSONNode node(JSONType::Number, std::move(name));
    node.set_integer(value);
    return node;
}

JSONNode JSONNode::make_bool(std::string name, bool value)
{
    JSONNode node(JSONType::Bool, std::move(name));
    node.boolean_ = value;
    return node;
}

JSONNode JSONNode::parse(std::string_view text)
{
    return JSONReader::parse(text).node;
}

void JSONNode::become_container_for_push()
{
    if (!is_container()) {
        type_ = JSONType::Object;
        text_.clear();
    }
}

void JSONNode::push_back(const JSONNode& child)
{
    become_container_for_push();
    children_.push_back(child);
}

void JSONNode::push_back(JSONNode&& child)
{
    become_container_for_push();
    children_.push_back(std::move(child));
}

bool JSONNode::erase(std::string_view name)
{
    if (type_ != JSONType::Object) {
        return false;
    }
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->name_ == name) {
            children_.erase(it);
            return true;
        }
    }
    return false;
}

const JSONNode* JSONNode::find(std::string_view name) const
{
    // Array elements carry no names, so only objects have members.
    if (type_ != JSONType::Object) {
        return nullptr;
    }
    for (const JSONNode& child : children_) {
        if (child.name_ == name) {
            return &child;
        }
    }
    return nullptr;
}

JSONNode* JSONNode::find(std::string_view name)
{
    return const_cast<JSONNode*>(static_cast<const JSONNode*>(this)->find(name));
}

const JSONNode& JSONNode::get(std::string_view name) const
{
    const JSONNode* found = find(name);
    return found ? *found : shared_null();
}

const JSONNode& JSONNode::at(std::size_t index) const
{
    return index < children_.size() ? children_[index] : shared_null();
}

std::string JSONNode::as_string() const
{
    switch (type_) {
    case JSONType::String:
        return text_;
    case JSONType::Number:
        return JSONWriter::format_number(*this);
    case JSONType::Bool:
        return boolean_ ? "true" : "false";
    default:
        return {};
    }
}

double JSONNode::as_float() const
{
    switch (type_) {
    case JSONType::Number:
        return integral_ ? static_cast<double>(integer_) : number_;
    case JSONType::Bool:
        return boolean_ ? 1.0 : 0.0;
    case JSONType::String:
        return text_to_double(text_);
    default:
        return 0.0;
    }
}

long long JSONNode::as_int() const
{
    switch (type_) {
    case JSONType::Number:
        return integral_ ? integer_ : double_to_integer(number_);
    case JSONType::Bool:
        return boolean_ ? 1 : 0;
    case JSONType::String:
        return text_to_integer(text_);
    default:
        return 0;
    }
}

bool JSONNode::as_bool() const
{
    switch (type_) {
    case JSONType::Bool:
        return boolean_;
    case JSONType::Number:
        return as_float() != 0.0;
    case JSONType::String:
        return text_ == "true";
    default:
        return false;
    }
}

JSONNode JSONNode::as_array() const
{
    JSONNode result(JSONType::Array, name_);
    if (is_container()) {
        result.children_ = children_;
        for (JSONNode& child : result.children_) {
            child.name_.clear();
        }
    }
    return result;
}

JSONNode JSONNode::as_node() const
{
    JSONNode result(JSONType::Object, name_);
    if (is_container()) {
        result.children_ = children_;
    }
    return result;
}

void JSONNode::set_null()
{
    type_ = JSONType::Null;
    text_.clear();
    children_.clear();
}

void JSONNode::set_string(std::string value)
{
    type_ = JSONType::String;
    text_ = valid_text(std::move(value));
    children_.clear();
}

void JSONNode::set_number(double value)
{
    type_ = JSONType::Number;
    number_ = value;
    integral_ = false;
    integer_ = 0;
    text_.clear();
    children_.clear();
    // Keep whole values in range as exact integers as well.
    if (std::isfinite(value) && value == std::trunc(value) && value >= -9223372036854775808.0 && value < 9223372036854775808.0) {
        integral_ = true;
        integer_ = static_cast<long long>(value);
    }
}

void JSONNode::set_integer(long long value)
{
    type_ = JSONType::Number;
    integral_ = true;
    integer_ = value;
    number_ = static_cast<double>(value);
    text_.clear();
    children_.clear();
}

void JSONNode::set_bool(bool value)
{
    type_ = JSONType::Bool;
    boolean_ = value;
    text_.clear();
    children_.clear();
}

bool JSONNode::operator==(std::string_view text) const
{
    return type_ == JSONType::String && text_ == text;
}

bool JSONNode::operator==(const JSONNode& other) const
{
    if (type_ != other.type_ || name_ != other.name_) {
        return false;
    }
    switch (type_) {
    case JSONType::Null:
        return true;
    case JSONType::String:
        return text_ == other.text_;
    case JSONType::Bool:
        return boolean_ == other.boolean_;
    case JSONType::Number:
        if (integral_ && other.integral_) {
            return integer_ == other.integer_;
        }
        return as_float() == other.as_float();
    default:
        return children_ == other.children_;
    }
}

std::string JSONNode::write() const
{
    return JSONWriter::write(*this);
}

std::string JSONNode::write_formatted() const
{
    return JSONWriter::write_formatted(*this);
}

} // namespace support
