#ifndef KORVEN_BASE_OBJECT_H
#define KORVEN_BASE_OBJECT_H

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace base {

// Root of the engine's shared objects. The count is intrusive and plain (the
// engine runs on one thread); a new object starts at 0 and belongs to nobody
// until a handle takes it. The release that brings the count to 0 destroys the
// object at once, and with it everything that only it kept alive.
class Object
{
public:
    Object() noexcept = default;
    // A copy is a new object: it has no holders yet.
    Object(const Object&) noexcept {}
    Object& operator=(const Object&) noexcept { return *this; }
    virtual ~Object() = default;

    // Deletes the object; called by the release that drops the last holder.
    virtual void destroy() { delete this; }

    void addReference() noexcept { ++count_; }

    void release()
    {
        if (--count_ == 0)
            destroy();
    }

    int32_t references() const noexcept { return count_; }

private:
    int32_t count_ = 0;
};

// Counted handle of one Object: exactly one pointer, may be null.
template <typename T>
class ObjectRef
{
public:
    ObjectRef() noexcept = default;
    ObjectRef(std::nullptr_t) noexcept {}
    ObjectRef(T* object) noexcept : object_(object) { take(object_); }
    ObjectRef(const ObjectRef& other) noexcept : object_(other.object_) { take(object_); }
    ObjectRef(ObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}

    template <typename U>
        requires std::is_convertible_v<U*, T*>
    ObjectRef(const ObjectRef<U>& other) noexcept : object_(other.get())
    {
        take(object_);
    }

    ~ObjectRef()
    {
        if (object_)
            object_->release();
    }

    // The new pointee gains its reference before the old one is released, so
    // self-assignment and replacing an object by one it alone keeps alive are
    // both safe.
    ObjectRef& operator=(T* object)
    {
        take(object);
        T* old = object_;
        if (old)
            old->release();
        object_ = object;
        return *this;
    }

    ObjectRef& operator=(const ObjectRef& other) { return *this = other.object_; }

    ObjectRef& operator=(ObjectRef&& other)
    {
        if (this != &other) {
            T* old = object_;
            object_ = std::exchange(other.object_, nullptr);
            if (old)
                old->release();
        }
        return *this;
    }

    template <typename U>
        requires std::is_convertible_v<U*, T*>
    ObjectRef& operator=(const ObjectRef<U>& other)
    {
        return *this = static_cast<T*>(other.get());
    }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    bool isNull() const noexcept { return object_ == nullptr; }

    friend bool operator==(const ObjectRef& a, const ObjectRef& b) noexcept
    {
        return a.object_ == b.object_;
    }
    friend bool operator==(const ObjectRef& a, std::nullptr_t) noexcept
    {
        return a.object_ == nullptr;
    }
    // Compares with a plain pointer without taking a reference.
    friend bool operator==(const ObjectRef& a, const T* b) noexcept { return a.object_ == b; }

private:
    static void take(T* object) noexcept
    {
        if (object)
            object->addReference();
    }

    T* object_ = nullptr;
};

} // namespace base

#endif
