#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Source/Config/LoadReport.h"
#include "Source/Config/Scalar.h"

namespace Core::Config {

// A sequence of scalars or sections held by value. The list's validator decides which proposed
// vector is stored (NoValidation, FixedSize or FixedContent); each element keeps its own validator.
template <class T>
class List : public Scalar<std::vector<T>> {
public:
    using Vector = std::vector<T>;

    List() : Scalar<Vector>(Vector{}, NoValidation<Vector>()) {}
    List(const Vector& elements, const Validator<Vector>& validator) : Scalar<Vector>(elements, validator) {}
    List(const List&) = default;
    List& operator=(const List&) = default;

    std::unique_ptr<Field> Clone() const override {
        auto clone = std::make_unique<List>(this->mDefault, this->mValidator);
        clone->mValue = this->mValue;
        return clone;
    }

    size_t Size() const { return this->mValue.size(); }
    T& operator[](size_t index) { return this->mValue[index]; }
    const T& operator[](size_t index) const { return this->mValue[index]; }
    const T& Prototype() const { return mPrototype; }

    bool Validate() const override {
        if (this->mValidator(this->mValue, this->mValue).size() != this->mValue.size()) {
            return false;
        }
        for (const T& element : this->mValue) {
            if (!element.Validate()) {
                return false;
            }
        }
        return true;
    }

    void ValidateOrReset() override {
        Vector checked = this->mValidator(this->mValue, this->mValue);
        if (checked.size() != this->mValue.size()) {
            this->mValue = std::move(checked);
            ConfigurationChanged = true;
        }
        for (T& element : this->mValue) {
            element.ValidateOrReset();
        }
    }

    // Stores what the validator makes of a whole new element vector and marks the configuration changed.
    void Assign(const Vector& proposed) {
        this->mValue = this->mValidator(this->mValue, proposed);
        ConfigurationChanged = true;
    }

    // Appends a copy of the element, through the list's validator.
    void Add(const T& element) {
        Vector proposed = this->mValue;
        proposed.push_back(element);
        this->mValue = this->mValidator(this->mValue, proposed);
        ConfigurationChanged = true;
    }

    // Removes the element at the index, through the list's validator; nothing for an index past the end.
    void Remove(size_t index) {
        if (index >= this->mValue.size()) {
            return;
        }
        Vector proposed = this->mValue;
        proposed.erase(proposed.begin() + static_cast<std::ptrdiff_t>(index));
        this->mValue = this->mValidator(this->mValue, proposed);
        ConfigurationChanged = true;
    }

    void FromJson(const JsonDocument& document, const JsonValue& value, const std::string& fileVersion,
                  const std::string& programVersion) override {
        // A value that is not an array reads as an array holding that one value.
        const bool isArray = value.IsArray();
        const size_t count = isArray ? value.Size() : 1;
        auto element = [&](size_t index) -> const JsonValue& {
            return isArray ? value[static_cast<rapidjson::SizeType>(index)] : value;
        };

        FitLength(count);

        Vector proposed = this->mValue;
        const size_t readable = std::min(count, proposed.size());
        for (size_t index = 0; index < readable; ++index) {
            LoadReport::PathSegment segment(index);
            proposed[index].FromJson(document, element(index), fileVersion, programVersion);
        }
        this->mValue = this->mValidator(this->mValue, proposed);
        NoteRefusedElements(proposed, readable);

        if (!Validate()) {
            RepairInvalidElements();
        }
    }

private:
    // Notes every element read from the file that the list's validator did not keep (a list whose
    // content is fixed keeps its own elements whatever the file holds).
    void NoteRefusedElements(const Vector& proposed, size_t readable) const {
        if (!LoadReport::IsActive()) {
            return;
        }
        JsonDocument scratch;
        auto& allocator = scratch.GetAllocator();
        for (size_t index = 0; index < readable && index < this->mValue.size(); ++index) {
            const JsonValue read = proposed[index].ToJson(allocator);
            const JsonValue held = this->mValue[index].ToJson(allocator);
            if (read != held) {
                LoadReport::PathSegment segment(index);
                LoadReport::Note("value " + JsonText(read) + " not accepted, holds " + JsonText(held));
            }
        }
    }

    static std::string JsonText(const JsonValue& value) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        value.Accept(writer);
        return std::string(buffer.GetString(), buffer.GetSize());
    }

    // Grows or shrinks the list towards the array's length, through the validator.
    void FitLength(size_t count) {
        const size_t length = this->mValue.size();
        if (count == length) {
            return;
        }
        Vector proposed;
        if (count < length) {
            proposed.assign(this->mValue.begin(), this->mValue.begin() + static_cast<std::ptrdiff_t>(count));
        } else {
            proposed = this->mValue;
            proposed.resize(count, mPrototype);
        }
        this->mValue = this->mValidator(this->mValue, proposed);
        ConfigurationChanged = true;
        if (this->mValue.size() != count) {
            LoadReport::Note("array of " + std::to_string(count) + " elements, list keeps " +
                             std::to_string(this->mValue.size()));
        }
    }

    // An invalid element is brought back to a valid value on its own; the others keep what they
    // read. An element that stays invalid even at its default is dropped, unless the validator
    // fixes the list's length, in which case it stays at its default.
    void RepairInvalidElements() {
        std::vector<size_t> stillInvalid;
        for (size_t index = 0; index < this->mValue.size(); ++index) {
            T& element = this->mValue[index];
            if (element.Validate()) {
                continue;
            }
            LoadReport::PathSegment segment(index);
            element.ValidateOrReset();
            if (!element.Validate()) {
                element.Reset();
            }
            if (element.Validate()) {
                LoadReport::Note("invalid, reset to its default");
            } else {
                stillInvalid.push_back(index);
            }
        }
        ConfigurationChanged = true;
        if (stillInvalid.empty()) {
            return;
        }
        Vector proposed;
        size_t next = 0;
        for (size_t index = 0; index < this->mValue.size(); ++index) {
            if (next < stillInvalid.size() && stillInvalid[next] == index) {
                ++next;
                continue;
            }
            proposed.push_back(this->mValue[index]);
        }
        Vector stored = this->mValidator(this->mValue, proposed);
        const bool removable = stored.size() == proposed.size();
        for (size_t index : stillInvalid) {
            LoadReport::PathSegment segment(index);
            LoadReport::Note(removable ? "invalid, removed" : "invalid, left at its default");
        }
        if (removable) {
            this->mValue = std::move(stored);
        }
    }

    T mPrototype{};
};

}  // namespace Core::Config
