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
        auto clone = std::make_unique<List>(this->m_default, this->m_validator);
        clone->m_value = this->m_value;
        return clone;
    }

    size_t Size() const { return this->m_value.size(); }
    T& operator[](size_t index) { return this->m_value[index]; }
    const T& operator[](size_t index) const { return this->m_value[index]; }
    const T& Prototype() const { return m_prototype; }

    bool Validate() const override {
        if (this->m_validator(this->m_value, this->m_value).size() != this->m_value.size()) {
            return false;
        }
        for (const T& element : this->m_value) {
            if (!element.Validate()) {
                return false;
            }
        }
        return true;
    }

    void ValidateOrReset() override {
        Vector checked = this->m_validator(this->m_value, this->m_value);
        if (checked.size() != this->m_value.size()) {
            this->m_value = std::move(checked);
            ConfigurationChanged = true;
        }
        for (T& element : this->m_value) {
            element.ValidateOrReset();
        }
    }

    // Stores what the validator makes of a whole new element vector and marks the configuration changed.
    void Assign(const Vector& proposed) {
        this->m_value = this->m_validator(this->m_value, proposed);
        ConfigurationChanged = true;
    }

    // Appends a copy of the element, through the list's validator.
    void Add(const T& element) {
        Vector proposed = this->m_value;
        proposed.push_back(element);
        this->m_value = this->m_validator(this->m_value, proposed);
        ConfigurationChanged = true;
    }

    // Removes the element at the index, through the list's validator; nothing for an index past the end.
    void Remove(size_t index) {
        if (index >= this->m_value.size()) {
            return;
        }
        Vector proposed = this->m_value;
        proposed.erase(proposed.begin() + static_cast<std::ptrdiff_t>(index));
        this->m_value = this->m_validator(this->m_value, proposed);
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

        Vector proposed = this->m_value;
        const size_t readable = std::min(count, proposed.size());
        for (size_t index = 0; index < readable; ++index) {
            LoadReport::PathSegment segment(index);
            proposed[index].FromJson(document, element(index), fileVersion, programVersion);
        }
        this->m_value = this->m_validator(this->m_value, proposed);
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
        for (size_t index = 0; index < readable && index < this->m_value.size(); ++index) {
            const JsonValue read = proposed[index].ToJson(allocator);
            const JsonValue held = this->m_value[index].ToJson(allocator);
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
        const size_t length = this->m_value.size();
        if (count == length) {
            return;
        }
        Vector proposed;
        if (count < length) {
            proposed.assign(this->m_value.begin(), this->m_value.begin() + static_cast<std::ptrdiff_t>(count));
        } else {
            proposed = this->m_value;
            proposed.resize(count, m_prototype);
        }
        this->m_value = this->m_validator(this->m_value, proposed);
        ConfigurationChanged = true;
        if (this->m_value.size() != count) {
            LoadReport::Note("array of " + std::to_string(count) + " elements, list keeps " +
                             std::to_string(this->m_value.size()));
        }
    }

    // An invalid element is brought back to a valid value on its own; the others keep what they
    // read. An element that stays invalid even at its default is dropped, unless the validator
    // fixes the list's length, in which case it stays at its default.
    void RepairInvalidElements() {
        std::vector<size_t> stillInvalid;
        for (size_t index = 0; index < this->m_value.size(); ++index) {
            T& element = this->m_value[index];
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
        for (size_t index = 0; index < this->m_value.size(); ++index) {
            if (next < stillInvalid.size() && stillInvalid[next] == index) {
                ++next;
                continue;
            }
            proposed.push_back(this->m_value[index]);
        }
        Vector stored = this->m_validator(this->m_value, proposed);
        const bool removable = stored.size() == proposed.size();
        for (size_t index : stillInvalid) {
            LoadReport::PathSegment segment(index);
            LoadReport::Note(removable ? "invalid, removed" : "invalid, left at its default");
        }
        if (removable) {
            this->m_value = std::move(stored);
        }
    }

    T m_prototype{};
};

}  // namespace Core::Config
