#pragma once

#include <cstddef>
#include <cstdint>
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
class JSONNode {
public:
    using Children = std::vector<JSONNode>;
    using iterator = Children::iterator;
    using const_iterator = Children::const_iterator;

    JSONNode() = default;
    explicit JSONNode(JSONType type, std::string name = {});

    static JSONNode make_null(std::string name = {});
    static JSONNode make_object(std::string name = {});
    static JSONNode make_array(std::string name = {});
    static JSONNode make_string(std::string name, std::string value);
    static JSONNode make_number(std::string name, double value);
    static JSONNode make_integer(std::string name, long long value);
    static JSONNode make_bool(std::string name, bool value);

    // Parses text; a text that is not exactly one JSON object or array gives a
    // null node. See JSONReader for the failure details.
    static JSONNode parse(std::string_view text);

    JSONType type() const { return type_; }
    bool is_null() const { return type_ == JSONType::Null; }
    bool is_object() const { return type_ == JSONType::Object; }
    bool is_array() const { return type_ == JSONType::Array; }
    bool is_container() const { return is_object() || is_array(); }

    const std::string& name() const { return name_; }
    void set_name(std::string name);

    // Children of an object or an array; every other node has none.
    std::size_t size() const { return children_.size(); }
    bool empty() const { return children_.empty(); }
    const Children& children() const { return children_; }
    Children& children() { return children_; }
    iterator begin() { return children_.begin(); }
    iterator end() { return children_.end(); }
    const_iterator begin() const { return children_.begin(); }
    const_iterator end() const { return children_.end(); }

    // Appends a child; appending to a node that is not a container turns it
    // into an object first (as a writer that builds members expects).
    void push_back(const JSONNode& child);
    void push_back(JSONNode&& child);
    void clear_children() { children_.clear(); }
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
    void set_string(std::string value);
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

    JSONType type_ = JSONType::Null;
    bool boolean_ = false;
    bool integral_ = false;
    long long integer_ = 0;
    double number_ = 0.0;
    std::string name_;
    std::string text_;
    Children children_;
};

} // namespace support
