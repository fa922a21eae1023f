// Reference-counted objects and their holders.
//
// Every interface derives virtually from IObject, which carries an atomic
// reference count. Objects are created with a count of zero; the first CPtr
// that takes them adds the first reference. Objects with one owner that are
// not counted derive from CFastObject and live in a CPtrOwner.
#pragma once

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "Tsl/Export.h"

namespace Tsl {

class CArchive;

[[noreturn]] TSL_API void GenerateInternalError(const char* file, int line);

#define TSL_INTERNAL_ERROR() ::Tsl::GenerateInternalError(__FILE__, __LINE__)
#define TSL_CHECK_INTERNAL(cond)      \
    do {                              \
        if (!(cond))                  \
            TSL_INTERNAL_ERROR();     \
    } while (false)

class TSL_API IObject {
public:
    IObject() noexcept = default;
    IObject(const IObject&) = delete;
    IObject& operator=(const IObject&) = delete;

    // Archive form of the object. Classes that are not archivable keep this
    // default, which is an internal error.
    virtual void Serialize(CArchive& archive);

    void AddRef() const noexcept { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const noexcept
    {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    long GetRefCount() const noexcept { return m_refCount.load(std::memory_order_relaxed); }

protected:
    virtual ~IObject();

private:
    mutable std::atomic<long> m_refCount{0};
};

// Base of single-owner objects that are not counted.
class TSL_API CFastObject {
public:
    CFastObject() noexcept = default;
    CFastObject(const CFastObject&) = delete;
    CFastObject& operator=(const CFastObject&) = delete;
    virtual ~CFastObject();
};

// Counted holder. Every accessor checks for null and reports an internal
// error instead of dereferencing it; Get() lends the raw pointer unchecked.
// T is any class with AddRef and Release: the IObject interfaces, and the
// single-thread objects with plain counts such as the imaging read streams.
template <class T>
class CPtr {
public:
    CPtr() noexcept = default;
    CPtr(std::nullptr_t) noexcept {}
    CPtr(T* p) noexcept : m_p(p) { AddRefRaw(); }
    CPtr(const CPtr& other) noexcept : m_p(other.m_p) { AddRefRaw(); }
    CPtr(CPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    template <class U>
    CPtr(const CPtr<U>& other) noexcept : m_p(other.Get())
    {
        AddRefRaw();
    }
    ~CPtr() { ReleaseRaw(); }

    CPtr& operator=(const CPtr& other) noexcept
    {
        Reset(other.m_p);
        return *this;
    }
    CPtr& operator=(CPtr&& other) noexcept
    {
        if (this != &other) {
            ReleaseRaw();
            m_p = std::exchange(other.m_p, nullptr);
        }
        return *this;
    }
    CPtr& operator=(T* p) noexcept
    {
        Reset(p);
        return *this;
    }
    CPtr& operator=(std::nullptr_t) noexcept
    {
        Reset(nullptr);
        return *this;
    }

    void Reset(T* p = nullptr) noexcept
    {
        if (p)
            p->AddRef();
        T* old = std::exchange(m_p, p);
        if (old)
            old->Release();
    }

    // Gives up the reference without releasing it.
    T* Detach() noexcept { return std::exchange(m_p, nullptr); }
    // Takes over a reference that the caller already holds.
    void Attach(T* p) noexcept
    {
        ReleaseRaw();
        m_p = p;
    }

    T* Get() const noexcept { return m_p; }
    T* operator->() const
    {
        if (!m_p)
            TSL_INTERNAL_ERROR();
        return m_p;
    }
    T& operator*() const
    {
        if (!m_p)
            TSL_INTERNAL_ERROR();
        return *m_p;
    }
    // Checked conversion to a plain pointer, for passing an object that must exist.
    T* GetChecked() const
    {
        if (!m_p)
            TSL_INTERNAL_ERROR();
        return m_p;
    }

    bool IsNull() const noexcept { return m_p == nullptr; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    friend bool operator==(const CPtr& a, const CPtr& b) noexcept { return a.m_p == b.m_p; }
    friend bool operator==(const CPtr& a, const T* b) noexcept { return a.m_p == b; }
    friend bool operator==(const CPtr& a, std::nullptr_t) noexcept { return a.m_p == nullptr; }

private:
    void AddRefRaw() const noexcept
    {
        if (m_p)
            m_p->AddRef();
    }
    void ReleaseRaw() noexcept
    {
        if (m_p)
            std::exchange(m_p, nullptr)->Release();
    }

    T* m_p = nullptr;
};

// Single owner of a CFastObject (or any object with a public destructor).
template <class T>
class CPtrOwner {
public:
    CPtrOwner() noexcept = default;
    explicit CPtrOwner(T* p) noexcept : m_p(p) {}
    CPtrOwner(CPtrOwner&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    template <class U>
    CPtrOwner(CPtrOwner<U>&& other) noexcept : m_p(other.Detach())
    {
    }
    CPtrOwner(const CPtrOwner&) = delete;
    CPtrOwner& operator=(const CPtrOwner&) = delete;
    CPtrOwner& operator=(CPtrOwner&& other) noexcept
    {
        if (this != &other)
            Reset(other.Detach());
        return *this;
    }
    ~CPtrOwner() { delete m_p; }

    void Reset(T* p = nullptr) noexcept
    {
        T* old = std::exchange(m_p, p);
        delete old;
    }
    T* Detach() noexcept { return std::exchange(m_p, nullptr); }
    T* Get() const noexcept { return m_p; }
    T* operator->() const
    {
        if (!m_p)
            TSL_INTERNAL_ERROR();
        return m_p;
    }
    T& operator*() const
    {
        if (!m_p)
            TSL_INTERNAL_ERROR();
        return *m_p;
    }
    bool IsNull() const noexcept { return m_p == nullptr; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// Interface cast between counted objects: null in, null out; an object that
// lacks the interface gives null (TryCast) or an internal error (CheckedCast).
template <class I, class T>
I* TryCast(T* p) noexcept
{
    return p ? dynamic_cast<I*>(p) : nullptr;
}

// p as T, a final class, when its object is of that class, else null: the
// class is read off the object itself, where a cast searches every class the
// object derives from (the same answer, since nothing derives from T).
template <class T, class S> T* ExactCast(S* p) noexcept
{
    static_assert(std::is_final_v<std::remove_const_t<T>>);
    if (!p || typeid(*p) != typeid(T))
        return nullptr;
    using TVoid = std::conditional_t<std::is_const_v<T>, const void, void>;
    return static_cast<T*>(dynamic_cast<TVoid*>(p));
}

template <class I, class T>
I* CheckedCast(T* p)
{
    if (!p)
        return nullptr;
    I* result = dynamic_cast<I*>(p);
    if (!result)
        TSL_INTERNAL_ERROR();
    return result;
}

template <class I, class T>
CPtr<I> CheckedCast(const CPtr<T>& p)
{
    return CPtr<I>(CheckedCast<I>(p.Get()));
}

// Makes a counted object and hands it out held.
template <class T, class... Args>
CPtr<T> MakeObject(Args&&... args)
{
    return CPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace Tsl
