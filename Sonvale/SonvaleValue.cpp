#include "Sonvale/SonvaleValueInternal.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

struct SvObject {
    SvKind kind;
    bool constant;
    std::atomic<int32_t> references;
    // Strings and URLs: the text; numbers: the value; arrays: the elements.
    std::string text;
    int32_t number = 0;
    SvTypeRef* elements = nullptr;
    std::size_t count = 0;

    SvObject(SvKind k, bool isConstant) : kind(k), constant(isConstant), references(1) {}
};

namespace {

SvObject* NewObject(SvKind kind) { return new SvObject(kind, false); }

const char* TextOf(SvTypeRef value, SvKind kind) {
    if (value == nullptr || value->kind != kind) {
        return nullptr;
    }
    return value->text.c_str();
}

} // namespace

extern "C" {

SvTypeRef SvRetain(SvTypeRef value) {
    if (value != nullptr && !value->constant) {
        const_cast<SvObject*>(value)->references.fetch_add(1, std::memory_order_relaxed);
    }
    return value;
}

void SvRelease(SvTypeRef value) {
    if (value == nullptr || value->constant) {
        return;
    }
    auto* object = const_cast<SvObject*>(value);
    if (object->references.fetch_sub(1, std::memory_order_acq_rel) != 1) {
        return;
    }
    for (std::size_t i = 0; i < object->count; ++i) {
        SvRelease(object->elements[i]);
    }
    delete[] object->elements;
    delete object;
}

SvKind SvGetKind(SvTypeRef value) { return value == nullptr ? SvKind(0) : value->kind; }

SvStringRef SvStringCreate(const char* utf8) {
    if (utf8 == nullptr) {
        return nullptr;
    }
    SvObject* object = NewObject(SvKindString);
    object->text = utf8;
    return object;
}

const char* SvStringGetCString(SvStringRef string) { return TextOf(string, SvKindString); }

Boolean SvStringEqual(SvStringRef a, SvStringRef b) {
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    return a->kind == SvKindString && b->kind == SvKindString && a->text == b->text;
}

Boolean SvStringEqualsCString(SvStringRef a, const char* utf8) {
    const char* text = SvStringGetCString(a);
    return text != nullptr && utf8 != nullptr && std::strcmp(text, utf8) == 0;
}

SvTypeRef SvNumberCreateSInt32(int32_t value) {
    SvObject* object = NewObject(SvKindNumber);
    object->number = value;
    return object;
}

int32_t SvNumberGetSInt32(SvTypeRef number) {
    return number != nullptr && number->kind == SvKindNumber ? number->number : 0;
}

size_t SvArrayGetCount(SvTypeRef array) {
    return array != nullptr && array->kind == SvKindArray ? array->count : 0;
}

SvTypeRef SvArrayGetValueAtIndex(SvTypeRef array, size_t index) {
    if (array == nullptr || array->kind != SvKindArray || index >= array->count) {
        return nullptr;
    }
    return array->elements[index];
}

const char* SvURLGetPath(SvTypeRef url) { return TextOf(url, SvKindURL); }

} // extern "C"

namespace Sonvale {

SvTypeRef ArrayCreateTakingValues(SvTypeRef* values, std::size_t count) {
    SvObject* object = NewObject(SvKindArray);
    object->count = count;
    object->elements = new SvTypeRef[count == 0 ? 1 : count];
    for (std::size_t i = 0; i < count; ++i) {
        object->elements[i] = values[i];
    }
    return object;
}

SvTypeRef URLCreateWithPath(const char* path) {
    SvObject* object = NewObject(SvKindURL);
    object->text = path;
    return object;
}

SvStringRef ConstantString(const char* literal) {
    // Constants are made once per text and kept until the plug-in is unloaded.
    static std::mutex mutex;
    static std::unordered_map<std::string, std::unique_ptr<SvObject>> constants;
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<SvObject>& slot = constants[literal];
    if (!slot) {
        slot = std::make_unique<SvObject>(SvKindString, true);
        slot->text = literal;
    }
    return slot.get();
}

} // namespace Sonvale
