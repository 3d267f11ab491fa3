#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "Source/Config/Field.h"
#include "Source/Config/Scalar.h"

namespace Core::Config {

// A set of child fields keyed by their JSON member names. Children are kept in the byte order of
// their keys, which is also the order of the members in JSON.
class Section : public Field {
public:
    using Children = std::map<std::string, std::unique_ptr<Field>>;

    Section() = default;
    // Copies clone every child (values, defaults and validators) and raise the changed flag.
    Section(const Section& other);
    Section& operator=(const Section& other);
    ~Section() override = default;

    bool IsDefault() const override;
    bool Validate() const override;
    void Reset() override;
    void ValidateOrReset() override;
    JsonValue ToJson(JsonAllocator& allocator) const override;
    void FromJson(const JsonDocument& document, const JsonValue& value, const std::string& fileVersion,
                  const std::string& programVersion) override;

    // The child stored under the key; std::out_of_range "map::at:  key not found" when there is none.
    Field& GetChild(const std::string& key);
    const Field& GetChild(const std::string& key) const;
    bool HasChild(const std::string& key) const { return mChildren.count(key) != 0; }
    const Children& GetChildren() const { return mChildren; }

    // The child as the type its section declares for the key.
    template <class T>
    T& GetChildAs(const std::string& key) {
        return dynamic_cast<T&>(GetChild(key));
    }
    template <class T>
    const T& GetChildAs(const std::string& key) const {
        return dynamic_cast<const T&>(GetChild(key));
    }

protected:
    void AddChild(const std::string& key, std::unique_ptr<Field> child);
    void RemoveChild(const std::string& key);

    template <class T>
    void AddScalar(const std::string& key, const T& value, const Validator<T>& validator) {
        AddChild(key, std::make_unique<Scalar<T>>(value, validator));
    }
    template <class T>
    void AddScalar(const std::string& key, const T& value) {
        AddScalar<T>(key, value, NoValidation<T>());
    }
    void AddClone(const std::string& key, const Field& field) { AddChild(key, field.Clone()); }

    template <class T>
    const T& GetValue(const std::string& key) const {
        return GetChildAs<Scalar<T>>(key).Get();
    }
    template <class T>
    void SetValue(const std::string& key, const T& proposed) {
        GetChildAs<Scalar<T>>(key).Set(proposed);
    }
    void ResetValue(const std::string& key) { GetChild(key).Reset(); }

    // Whether the file was written by another program version (any difference in the text).
    static bool VersionDiffers(const std::string& fileVersion, const std::string& programVersion) {
        return fileVersion != programVersion;
    }

private:
    Children mChildren;
};

// The get, set and reset accessors of one scalar child, named after its key.
#define CORVANE_CONFIG_ACCESSORS(Type, Key)            \
    const Type& Get##Key() const {                     \
        return this->template GetValue<Type>(#Key);    \
    }                                                  \
    void Set##Key(const Type& proposed) {              \
        this->template SetValue<Type>(#Key, proposed); \
    }                                                  \
    void Reset##Key() {                                \
        this->ResetValue(#Key);                        \
    }

}  // namespace Core::Config
