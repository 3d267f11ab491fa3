#pragma once

#include "support/json/CompactText.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace support {

enum class JSONType : unsigned char { Null, String, Number, Bool, Array, Object };

// A small JSON document tree.
//
// Objects keep their members in document order, duplicate names included;
// lookups by name return the first match. A member whose value is null is
// present. No operation throws on a node of the wrong type: typed reads
// convert where a conversion makes sense and fall back to 0, false or the
// empty text otherwise. Names and string values are always well-formed UTF-8:
// an ill-formed sequence given to a setter becomes U+FFFD, so that every tree
// writes text that reads back. Parsing is done by JSONReader, writing by
// JSONWriter.
//
// A node is small (a document's tree holds tens of thousands): its name and
// string value are compact texts, and its value, its text or its children
// share one place, since a node has only one of them.
class JSONNode {
public:
    using Children = std::vector<JSONNode>;
    using iterator = Children::iterator;
    using const_iterator = Children::const_iterator;

    // A node's name: a view of the text the node holds (valid while the node
    // and its name are unchanged) that converts to std::string where one is
    // wanted, and compares with any text.
    class Name : public std::string_view {
    public:
        explicit Name(std::string_view text) : std::string_view(text) {}
        operator std::string() const { return std::string(data(), size()); }
        // The name ends in a NUL in the node.
        const char* c_str() const { return data(); }
    };

    JSONNode() noexcept {}
    explicit JSONNode(JSONType type, std::string_view name = {});
    JSONNode(const JSONNode& other);
    JSONNode(JSONNode&& other) noexcept : name_(std::move(other.name_)) { move_value(other); }
    JSONNode& operator=(const JSONNode& other);
    JSONNode& operator=(JSONNode&& other) noexcept;
    ~JSONNode() { destroy_value(); }

    static JSONNode make_null(std::string_view name = {});
    static JSONNode make_object(std::string_view name = {});
    static JSONNode make_array(std::string_view name = {});
    static JSONNode make_string(std::string_view name, std::string_view value);
    static JSONNode make_number(std::string_view name, double value);
    static JSONNode make_integer(std::string_view name, long long value);
    static JSONNode make_bool(std::string_view name, bool value);

    // Parses text; a text that is not exactly one JSON object or array gives a
    // null node. See JSONReader for the failure details.
    static JSONNode parse(std::string_view text);

    JSONType type() const { return type_; }
    bool is_null() const { return type_ == JSONType::Null; }
    bool is_object() const { return type_ == JSONType::Object; }
    bool is_array() const { return type_ == JSONType::Array; }
    bool is_container() const { return is_object() || is_array(); }

    Name name() const { return Name(name_.view()); }
    void set_name(std::string_view name);

    // Children of an object or an array; every other node has none (its list
    // is an empty one that keeps no change).
    std::size_t size() const { return children().size(); }
    bool empty() const { return children().empty(); }
    const Children& children() const;
    Children& children();
    iterator begin() { return children().begin(); }
    iterator end() { return children().end(); }
    const_iterator begin() const { return children().begin(); }
    const_iterator end() const { return children().end(); }

    // Appends a child; appending to a node that is not a container turns it
    // into an object first (as a writer that builds members expects).
    void push_back(const JSONNode& child);
    void push_back(JSONNode&& child);
    void clear_children();
    // Removes the first member with the name; false when there is none.
    bool erase(std::string_view name);

    bool contains(std::string_view name) const { return find(name) != nullptr; }
    const JSONNode* find(std::string_view name) const;
    JSONNode* find(std::string_view name);
    // The first member with the name, or a shared null node.
    const JSONNode& get(std::string_view name) const;
    // The element at the index, or a shared null node when out of range.
    const JSONNode& at(std::size_t index) const;
    const JSONNode& operator[](std::size_t index) const { return at(index); }

    // Typed values, converted between JSON types.
    std::string as_string() const;
    double as_float() const;
    long long as_int() const;
    bool as_bool() const;
    // An object's members become the elements of an array (names dropped),
    // any scalar gives an empty array; an array's elements become members of
    // an object (unnamed), any scalar gives an empty object.
    JSONNode as_array() const;
    JSONNode as_node() const;

    // Scalar setters: the node takes the type of the value and loses children.
    void set_null();
    void set_string(std::string_view value);
    void set_number(double value);
    void set_integer(long long value);
    void set_bool(bool value);

    // True only for a string node that holds exactly this text.
    bool operator==(std::string_view text) const;
    // Deep equality of type, name, value and children.
    bool operator==(const JSONNode& other) const;
    bool operator!=(const JSONNode& other) const { return !(*this == other); }

    // True when the number holds an exact 64-bit integer.
    bool is_integral() const { return type_ == JSONType::Number && integral_; }

    std::string write() const;
    std::string write_formatted() const;

private:
    friend class JSONReader;
    friend class JSONWriter;

    void become_container_for_push();
    // The value's place holds what the type says: the text of a string, the
    // children of a container, the number or the boolean of a scalar.
    void construct_value(JSONType type) noexcept;
    void copy_value(const JSONNode& other);
    // Takes the other node's value, which becomes null.
    void move_value(JSONNode& other) noexcept {
        switch (other.type_) {
        case JSONType::String:
            new (&text_) CompactText(std::move(other.text_));
            other.text_.~CompactText();
            break;
        case JSONType::Object:
        case JSONType::Array:
            new (&children_) Children(std::move(other.children_));
            other.children_.~Children();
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
        other.type_ = JSONType::Null;
        other.integral_ = false;
    }
    void destroy_value() noexcept {
        switch (type_) {
        case JSONType::String:
            text_.~CompactText();
            break;
        case JSONType::Object:
        case JSONType::Array:
            children_.~Children();
            break;
        default:
            break;
        }
    }
    // Ends the current value and makes the node of that type, its value empty.
    void change_type(JSONType type) noexcept;
    // The text of a string node (kept well-formed by the setters).
    std::string_view text() const { return text_.view(); }

    CompactText name_;
    union {
        CompactText text_;
        Children children_;
        long long integer_;
        double number_;
        bool boolean_;
    };
    JSONType type_ = JSONType::Null;
    bool integral_ = false;
};

}  // namespace support
