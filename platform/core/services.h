#pragma once
// The one way a lower module reaches a higher one: the higher module provides an
// implementation of an interface the lower module declares, and the lower module asks the
// registry for it when it needs it. The application owns the registry, so a test that makes
// its own application (or its own registry) starts with nothing registered and leaves nothing
// behind.
#include <map>
#include <memory>
#include <typeindex>

class CServiceRegistry {
public:
    CServiceRegistry() = default;
    CServiceRegistry(const CServiceRegistry&) = delete;
    CServiceRegistry& operator=(const CServiceRegistry&) = delete;

    // Registers impl as the provider of I, replacing an earlier one. The caller keeps ownership
    // and withdraws it before it goes.
    template <class I>
    void Provide(I* impl)
    {
        Entry& e = m_entries[std::type_index(typeid(I))];
        e.owned.reset();
        e.ptr = impl;
    }
    // Registers impl as the provider of I; the registry owns it.
    template <class I, class Impl>
    I* Provide(std::unique_ptr<Impl> impl)
    {
        I* raw = impl.get();
        Entry& e = m_entries[std::type_index(typeid(I))];
        e.owned = std::shared_ptr<void>(std::move(impl));
        e.ptr = raw;
        return raw;
    }
    // Removes the provider of I when it is impl (null removes any).
    template <class I>
    void Withdraw(I* impl = nullptr)
    {
        auto it = m_entries.find(std::type_index(typeid(I)));
        if (it != m_entries.end() && (!impl || it->second.ptr == impl))
            m_entries.erase(it);
    }
    // The provider of I; null when none is registered.
    template <class I>
    I* Get() const
    {
        auto it = m_entries.find(std::type_index(typeid(I)));
        return it == m_entries.end() ? nullptr : static_cast<I*>(it->second.ptr);
    }
    void Clear() { m_entries.clear(); }

private:
    struct Entry {
        void* ptr = nullptr;
        std::shared_ptr<void> owned;
    };
    std::map<std::type_index, Entry> m_entries;
};
