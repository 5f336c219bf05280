#pragma once
// The one owner of a reference-counted object of this folder (DirectDraw, its surfaces, clippers
// and palettes). Rules:
// - A ComPtr holds one reference and releases it when it goes, is reset or is given another
//   object. Copies add a reference; moves hand the reference over.
// - A pointer becomes owned only by name: Adopt takes over a reference the caller already holds
//   (what a creating call returned), Share adds one of its own.
// - Receive() is the out parameter of a creating call: it releases what was held and returns the
//   slot the call fills.
// - The held pointer is lent without a reference (Get, ->, or as a plain pointer argument).

#include <cstddef>
#include <utility>

namespace ddraw {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(const ComPtr& other) : object_(other.object_) {
        if (object_) object_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& other) {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    static ComPtr Adopt(T* object) {
        ComPtr owner;
        owner.object_ = object;
        return owner;
    }
    static ComPtr Share(T* object) {
        if (object) object->AddRef();
        return Adopt(object);
    }

    void Reset() {
        if (T* object = std::exchange(object_, nullptr)) object->Release();
    }
    T** Receive() {
        Reset();
        return &object_;
    }
    // Gives the reference to the caller, who releases it.
    T* Detach() { return std::exchange(object_, nullptr); }
    void Swap(ComPtr& other) noexcept { std::swap(object_, other.object_); }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    operator T*() const { return object_; }

private:
    T* object_ = nullptr;
};

} // namespace ddraw
