#pragma once

#include "qirstream/model/SharedField.h"
#include "support/json/JSONNode.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace qirstream {

using JSONNode = support::JSONNode;

class ObjectBuilderBase;

// Base of every object of the streaming SDK that is written to and read from
// JSON. An object is a JSON object whose first member "type" names its class;
// readers look members up by name and fall back to defaults for what is
// missing. Nothing here logs or throws.
class Serializable {
public:
    static const char* const TypeKey; // "type"

    Serializable() = default;
    Serializable(const Serializable&) = default;
    Serializable& operator=(const Serializable&) = default;
    virtual ~Serializable() = default;

    // The formatted JSON text of the object (the bridge-file layout).
    virtual std::string SerializeToString() const;
    // Fills the object from JSON text. A text that is not a JSON object or
    // array reads every member as missing; the result tells the caller
    // whether the text was JSON at all, so that a damaged file is not taken
    // for an empty one.
    virtual bool DeserializeFromString(const std::string& text);
    virtual void Serialize(JSONNode* node) const;
    virtual void Deserialize(const JSONNode* node);
    virtual std::string GetTypeName() const = 0;

    // Writers: each appends one member.
    template <class T>
    static void SerializeValue(JSONNode* node, const std::string& key, const T& value);

    template <class T>
    static void SerializeAttribute(JSONNode* node, const std::string& key, const std::shared_ptr<T>& value)
    {
        if (value) {
            SerializeAttribute(node, key, static_cast<const Serializable&>(*value));
        }
    }
    static void SerializeAttribute(JSONNode* node, const std::string& key, const Serializable& value);

    template <class T>
    static void SerializeList(JSONNode* node, const std::string& key,
                              const std::shared_ptr<std::vector<std::shared_ptr<T>>>& list)
    {
        JSONNode array = JSONNode::make_array(key);
        if (list) {
            for (const auto& element : *list) {
                if (element) {
                    JSONNode child = JSONNode::make_object();
                    element->Serialize(&child);
                    array.push_back(std::move(child));
                }
            }
        }
        node->push_back(std::move(array));
    }

    // Readers.
    static std::string GetTypeAttribute(const JSONNode* node);
    static void DeserializeValue(const JSONNode* node, const std::string& key, double* field, double defaultValue);
    static void DeserializeValue(const JSONNode* node, const std::string& key, int* field, int defaultValue);
    static void DeserializeValue(const JSONNode* node, const std::string& key, bool* field, bool defaultValue);
    static void DeserializeValue(const JSONNode* node, const std::string& key, std::string* field,
                                 const std::string& defaultValue);
    // The same for a text that other threads read.
    static void DeserializeValue(const JSONNode* node, const std::string& key, SharedField<std::string>* field,
                                 const std::string& defaultValue)
    {
        std::string value;
        DeserializeValue(node, key, &value, defaultValue);
        *field = value;
    }

    // A new object made from the member; the default when the member is
    // missing or builds no object of class T.
    template <class T>
    static std::shared_ptr<T> DeserializeAttribute(const JSONNode* node, const std::string& key,
                                                   std::shared_ptr<T> defaultValue)
    {
        const JSONNode* member = node ? node->find(key) : nullptr;
        if (!member) {
            return defaultValue;
        }
        auto object = std::dynamic_pointer_cast<T>(DeserializeObject(member));
        return object ? object : defaultValue;
    }
    // Fills target in place from the member; leaves it unchanged when missing.
    static void DeserializeAttribute(const JSONNode* node, const std::string& key, Serializable* target);

    // Replaces the list's content with the objects made from the member's
    // elements. Elements that build no object of class T are skipped, so the
    // list never holds an empty pointer.
    template <class T>
    static void DeserializeList(const JSONNode* node, std::shared_ptr<std::vector<std::shared_ptr<T>>>* list,
                                const std::string& key)
    {
        if (!*list) {
            *list = std::make_shared<std::vector<std::shared_ptr<T>>>();
        }
        (*list)->clear();
        const JSONNode* member = node ? node->find(key) : nullptr;
        if (!member) {
            return;
        }
        for (const JSONNode& child : *member) {
            if (auto object = std::dynamic_pointer_cast<T>(DeserializeObject(&child))) {
                (*list)->push_back(std::move(object));
            }
        }
    }

    // The same for a list holder that other threads read.
    template <class T>
    static void DeserializeList(const JSONNode* node,
                                SharedField<std::shared_ptr<std::vector<std::shared_ptr<T>>>>& list,
                                const std::string& key)
    {
        auto holder = list.Load();
        DeserializeList(node, &holder, key);
        list = holder;
    }

    static std::shared_ptr<Serializable> DeserializeObject(const JSONNode* node);

    // The process-wide object builder; safe to replace while other threads read.
    static void SetObjectBuilder(std::shared_ptr<ObjectBuilderBase> builder);
    static std::shared_ptr<ObjectBuilderBase> GetObjectBuilder();
};

template <class T>
void Serializable::SerializeValue(JSONNode* node, const std::string& key, const T& value)
{
    using V = std::decay_t<T>;
    if constexpr (std::is_same_v<V, bool>) {
        node->push_back(JSONNode::make_bool(key, value));
    } else if constexpr (std::is_integral_v<V>) {
        node->push_back(JSONNode::make_integer(key, static_cast<long long>(value)));
    } else if constexpr (std::is_floating_point_v<V>) {
        node->push_back(JSONNode::make_number(key, static_cast<double>(value)));
    } else {
        node->push_back(JSONNode::make_string(key, std::string(value)));
    }
}

} // namespace qirstream
