#include "support/json/JSONNode.h"

#include "support/helpers/StringHelpers.h"
#include "support/json/JSONReader.h"
#include "support/json/JSONWriter.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <new>

namespace support {

namespace {

// A tree holds only text that its reader accepts back, so that whatever is written
// loads again: ill-formed UTF-8, from the network or anywhere else, becomes U+FFFD.
void assign_valid(CompactText& target, std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            if (!is_valid_utf8(text)) {
                target.assign(to_valid_utf8(text));
                return;
            }
            break;
        }
    }
    target.assign(text);
}

const JSONNode& shared_null() {
    static const JSONNode node;
    return node;
}

const JSONNode::Children& no_children() {
    static const JSONNode::Children none;
    return none;
}

long long double_to_integer(double value) {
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
    return static_cast<long long>(value);  // truncates toward zero
}

std::string_view trim_leading_blanks(std::string_view text) {
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r')) {
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    return text;
}

double text_to_double(std::string_view text) {
    text = trim_leading_blanks(text);
    double value = 0.0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc()) {
        return 0.0;
    }
    return value;
}

long long text_to_integer(std::string_view text) {
    std::string_view digits = trim_leading_blanks(text);
    long long value = 0;
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec == std::errc() && (result.ptr == digits.data() + digits.size() ||
                                     (*result.ptr != '.' && *result.ptr != 'e' && *result.ptr != 'E'))) {
        return value;
    }
    return double_to_integer(text_to_double(text));
}

}  // namespace

JSONNode::JSONNode(JSONType type, std::string_view name) {
    assign_valid(name_, name);
    construct_value(type);
}

JSONNode::JSONNode(const JSONNode& other) : name_(other.name_) {
    copy_value(other);
}

JSONNode& JSONNode::operator=(const JSONNode& other) {
    if (this != &other) {
        // Built aside first: the other node may be one of this node's own children.
        JSONNode copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JSONNode& JSONNode::operator=(JSONNode&& other) noexcept {
    if (this != &other) {
        // The other node may live inside this node's children: take it out before they go.
        JSONNode taken;
        taken.name_ = std::move(other.name_);
        taken.move_value(other);
        destroy_value();
        name_ = std::move(taken.name_);
        move_value(taken);
    }
    return *this;
}

void JSONNode::construct_value(JSONType type) noexcept {
    type_ = type;
    integral_ = false;
    switch (type) {
    case JSONType::String:
        new (&text_) CompactText();
        break;
    case JSONType::Object:
    case JSONType::Array:
        new (&children_) Children();
        break;
    case JSONType::Number:
        number_ = 0.0;
        break;
    case JSONType::Bool:
        boolean_ = false;
        break;
    case JSONType::Null:
        break;
    }
}

void JSONNode::copy_value(const JSONNode& other) {
    switch (other.type_) {
    case JSONType::String:
        new (&text_) CompactText(other.text_);
        break;
    case JSONType::Object:
    case JSONType::Array:
        new (&children_) Children(other.children_);
        break;
    case JSONType::Number:
        if (other.integral_) {
            integer_ = other.integer_;
        } else {
            number_ = other.number_;
        }
        break;
    case JSONType::Bool:
        boolean_ = other.boolean_;
        break;
    case JSONType::Null:
        break;
    }
    type_ = other.type_;
    integral_ = other.integral_;
}

void JSONNode::change_type(JSONType type) noexcept {
    destroy_value();
    construct_value(type);
}

void JSONNode::set_name(std::string_view name) {
    assign_valid(name_, name);
}

JSONNode JSONNode::make_null(std::string_view name) {
    return JSONNode(JSONType::Null, name);
}
JSONNode JSONNode::make_object(std::string_view name) {
    return JSONNode(JSONType::Object, name);
}
JSONNode JSONNode::make_array(std::string_view name) {
    return JSONNode(JSONType::Array, name);
}

JSONNode JSONNode::make_string(std::string_view name, std::string_view value) {
    JSONNode node(JSONType::String, name);
    assign_valid(node.text_, value);
    return node;
}

JSONNode JSONNode::make_number(std::string_view name, double value) {
    JSONNode node(JSONType::Number, name);
    node.set_number(value);
    return node;
}

JSONNode JSONNode::make_integer(std::string_view name, long long value) {
    JSONNode node(JSONType::Number, name);
    node.set_integer(value);
    return node;
}

JSONNode JSONNode::make_bool(std::string_view name, bool value) {
    JSONNode node(JSONType::Bool, name);
    node.boolean_ = value;
    return node;
}

JSONNode JSONNode::parse(std::string_view text) {
    return JSONReader::parse(text).node;
}

const JSONNode::Children& JSONNode::children() const {
    return is_container() ? children_ : no_children();
}

JSONNode::Children& JSONNode::children() {
    if (is_container()) {
        return children_;
    }
    // A scalar has no children: it lends an empty list, emptied again at every call.
    thread_local Children scratch;
    scratch.clear();
    return scratch;
}

void JSONNode::clear_children() {
    if (is_container()) {
        children_.clear();
    }
}

void JSONNode::become_container_for_push() {
    if (!is_container()) {
        change_type(JSONType::Object);
    }
}

void JSONNode::push_back(const JSONNode& child) {
    // Copied first: the child may be this node itself or one of its own children.
    JSONNode copy(child);
    become_container_for_push();
    children_.push_back(std::move(copy));
}

void JSONNode::push_back(JSONNode&& child) {
    JSONNode taken(std::move(child));
    become_container_for_push();
    children_.push_back(std::move(taken));
}

bool JSONNode::erase(std::string_view name) {
    if (type_ != JSONType::Object) {
        return false;
    }
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->name_.view() == name) {
            children_.erase(it);
            return true;
        }
    }
    return false;
}

const JSONNode* JSONNode::find(std::string_view name) const {
    // Array elements carry no names, so only objects have members.
    if (type_ != JSONType::Object) {
        return nullptr;
    }
    for (const JSONNode& child : children_) {
        if (child.name_.view() == name) {
            return &child;
        }
    }
    return nullptr;
}

JSONNode* JSONNode::find(std::string_view name) {
    return const_cast<JSONNode*>(static_cast<const JSONNode*>(this)->find(name));
}

const JSONNode& JSONNode::get(std::string_view name) const {
    const JSONNode* found = find(name);
    return found ? *found : shared_null();
}

const JSONNode& JSONNode::at(std::size_t index) const {
    const Children& list = children();
    return index < list.size() ? list[index] : shared_null();
}

std::string JSONNode::as_string() const {
    switch (type_) {
    case JSONType::String:
        return std::string(text());
    case JSONType::Number:
        return JSONWriter::format_number(*this);
    case JSONType::Bool:
        return boolean_ ? "true" : "false";
    default:
        return {};
    }
}

double JSONNode::as_float() const {
    switch (type_) {
    case JSONType::Number:
        return integral_ ? static_cast<double>(integer_) : number_;
    case JSONType::Bool:
        return boolean_ ? 1.0 : 0.0;
    case JSONType::String:
        return text_to_double(text());
    default:
        return 0.0;
    }
}

long long JSONNode::as_int() const {
    switch (type_) {
    case JSONType::Number:
        return integral_ ? integer_ : double_to_integer(number_);
    case JSONType::Bool:
        return boolean_ ? 1 : 0;
    case JSONType::String:
        return text_to_integer(text());
    default:
        return 0;
    }
}

bool JSONNode::as_bool() const {
    switch (type_) {
    case JSONType::Bool:
        return boolean_;
    case JSONType::Number:
        return as_float() != 0.0;
    case JSONType::String:
        return text() == "true";
    default:
        return false;
    }
}

JSONNode JSONNode::as_array() const {
    JSONNode result(JSONType::Array);
    result.name_ = name_;
    if (is_container()) {
        result.children_ = children_;
        for (JSONNode& child : result.children_) {
            child.name_.clear();
        }
    }
    return result;
}

JSONNode JSONNode::as_node() const {
    JSONNode result(JSONType::Object);
    result.name_ = name_;
    if (is_container()) {
        result.children_ = children_;
    }
    return result;
}

void JSONNode::set_null() {
    change_type(JSONType::Null);
}

void JSONNode::set_string(std::string_view value) {
    if (type_ == JSONType::String) {
        assign_valid(text_, value);
        return;
    }
    // Built aside first: the value may be a view of text held among this node's children.
    CompactText text;
    assign_valid(text, value);
    change_type(JSONType::String);
    text_ = std::move(text);
}

void JSONNode::set_number(double value) {
    change_type(JSONType::Number);
    // Whole values in range are kept as exact integers.
    if (std::isfinite(value) && value == std::trunc(value) && value >= -9223372036854775808.0 &&
        value < 9223372036854775808.0) {
        integral_ = true;
        integer_ = static_cast<long long>(value);
    } else {
        integral_ = false;
        number_ = value;
    }
}

void JSONNode::set_integer(long long value) {
    change_type(JSONType::Number);
    integral_ = true;
    integer_ = value;
}

void JSONNode::set_bool(bool value) {
    change_type(JSONType::Bool);
    boolean_ = value;
}

bool JSONNode::operator==(std::string_view text) const {
    return type_ == JSONType::String && this->text() == text;
}

bool JSONNode::operator==(const JSONNode& other) const {
    if (type_ != other.type_ || name_.view() != other.name_.view()) {
        return false;
    }
    switch (type_) {
    case JSONType::Null:
        return true;
    case JSONType::String:
        return text() == other.text();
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

std::string JSONNode::write() const {
    return JSONWriter::write(*this);
}

std::string JSONNode::write_formatted() const {
    return JSONWriter::write_formatted(*this);
}

}  // namespace support
