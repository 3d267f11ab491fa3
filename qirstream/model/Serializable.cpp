#include "qirstream/model/Serializable.h"

#include "qirstream/model/ObjectBuilder.h"
#include "support/json/JSONReader.h"
#include "support/json/JSONWriter.h"

#include <limits>
#include <mutex>
#include <utility>

namespace qirstream {

const char* const Serializable::TypeKey = "type";

namespace {

struct BuilderSlot {
    std::mutex mutex;
    std::shared_ptr<ObjectBuilderBase> builder = std::make_shared<ObjectBuilder>(nullptr);
};

BuilderSlot& builder_slot()
{
    static BuilderSlot slot;
    return slot;
}

// The default builder is in place before the program's entry runs.
const bool default_builder_installed = (builder_slot(), true);

} // namespace

std::string Serializable::SerializeToString() const
{
    JSONNode root = JSONNode::make_object();
    Serialize(&root);
    return support::JSONWriter::write_formatted(root, support::NumberForm::SixDecimals);
}

bool Serializable::DeserializeFromString(const std::string& text)
{
    support::JSONParseResult parsed = support::JSONReader::parse(text);
    Deserialize(&parsed.node);
    return parsed.ok;
}

void Serializable::Serialize(JSONNode* node) const
{
    SerializeValue(node, TypeKey, GetTypeName());
}

void Serializable::Deserialize(const JSONNode*) {}

void Serializable::SerializeAttribute(JSONNode* node, const std::string& key, const Serializable& value)
{
    JSONNode child = JSONNode::make_object(key);
    value.Serialize(&child);
    node->push_back(std::move(child));
}

std::string Serializable::GetTypeAttribute(const JSONNode* node)
{
    const JSONNode* type = node ? node->find(TypeKey) : nullptr;
    return type ? type->as_string() : std::string();
}

void Serializable::DeserializeValue(const JSONNode* node, const std::string& key, double* field, double defaultValue)
{
    const JSONNode* member = node ? node->find(key) : nullptr;
    *field = member ? member->as_float() : defaultValue;
}

void Serializable::DeserializeValue(const JSONNode* node, const std::string& key, int* field, int defaultValue)
{
    const JSONNode* member = node ? node->find(key) : nullptr;
    if (!member) {
        *field = defaultValue;
        return;
    }
    const long long value = member->as_int();
    if (value > std::numeric_limits<int>::max()) {
        *field = std::numeric_limits<int>::max();
    } else if (value < std::numeric_limits<int>::min()) {
        *field = std::numeric_limits<int>::min();
    } else {
        *field = static_cast<int>(value);
    }
}

void Serializable::DeserializeValue(const JSONNode* node, const std::string& key, bool* field, bool defaultValue)
{
    const JSONNode* member = node ? node->find(key) : nullptr;
    *field = member ? member->as_bool() : defaultValue;
}

void Serializable::DeserializeValue(const JSONNode* node, const std::string& key, std::string* field,
                                    const std::string& defaultValue)
{
    const JSONNode* member = node ? node->find(key) : nullptr;
    *field = member ? member->as_string() : defaultValue;
}

void Serializable::DeserializeAttribute(const JSONNode* node, const std::string& key, Serializable* target)
{
    const JSONNode* member = node ? node->find(key) : nullptr;
    if (member && target) {
        target->Deserialize(member);
    }
}

std::shared_ptr<Serializable> Serializable::DeserializeObject(const JSONNode* node)
{
    std::shared_ptr<ObjectBuilderBase> builder = GetObjectBuilder();
    if (!builder || !node) {
        return {};
    }
    std::shared_ptr<Serializable> object = builder->BuildFromNode(node);
    if (object) {
        object->Deserialize(node);
    }
    return object;
}

void Serializable::SetObjectBuilder(std::shared_ptr<ObjectBuilderBase> builder)
{
    BuilderSlot& slot = builder_slot();
    std::shared_ptr<ObjectBuilderBase> previous;
    {
        std::lock_guard<std::mutex> lock(slot.mutex);
        previous = std::exchange(slot.builder, std::move(builder));
    }
    // The previous builder is released outside the lock.
}

std::shared_ptr<ObjectBuilderBase> Serializable::GetObjectBuilder()
{
    BuilderSlot& slot = builder_slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.builder;
}

} // namespace qirstream
