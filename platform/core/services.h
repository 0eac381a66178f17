#pragma once
// The one way a lower module reaches a higher one: the higher module provides an
// implementation of an interface the lower module declares, and the lower module asks the
// registry for it when it needs it. The application owns the registry, so a test that makes
// its own application (or its own registry) starts with nothing registered and leaves nothing
// behind.
#include <QString>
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

// The registry of the running application: set while an application object exists (null before
// and after). Configuration and editor code takes its services from here or from the registry it
// was handed at registration; it never reaches for the application object itself.
CServiceRegistry* g_AppServices();
// The application object hands its registry over when it is made and takes it back when it goes;
// SetAppServices(nullptr, mine) clears it only when mine is the one set.
void g_SetAppServices(CServiceRegistry* services, CServiceRegistry* expected = nullptr);

// The provider of I in the application's registry; null when none is (or no application).
template <class I>
I* g_GetService()
{
    CServiceRegistry* services = g_AppServices();
    return services ? services->Get<I>() : nullptr;
}

// ---- what configuration and editors take from the application --------------------------------
// The application registers these at start-up (g_RegisterAppServices, quillet/main.cpp); a test
// provides its own. Each answers "nothing" while no project is open or no model is bound.

class CProjCenter;
class CDataManageCenter;
class IHardwareQueryer;
class IInstructionQueryer;
class ICompileExecuter;
class CLVTList;

// The open project.
class IProjectService {
public:
    virtual ~IProjectService() = default;
    // The project's records and its data (system block, tables); null while no project is open.
    virtual CProjCenter* ProjCenter() const = 0;
    virtual CDataManageCenter* DataCenter() const = 0;
    // The path of the project's file of a type (3: the global variable table); empty without one.
    virtual QString FilePathByType(int type) const = 0;
    // The project's data was changed outside a document of its own: it is offered for saving.
    virtual void SetDataModified() = 0;
    // Writes the system block's file as the project holds it now (with the configuration's cross
    // reference): a document whose data lives in the system block is saved only when this is done.
    // False, the reason told to the user, when the file could not be written; true without a project.
    virtual bool SaveConfiguration() = 0;
    // Whether the system block may be changed now (neither monitored nor modified online).
    virtual bool IsSystemBlockEditable() const = 0;
    // Runs the EtherCAT master settings of the system block; true when they were changed (the
    // axis documents then show them anew).
    virtual bool EditMotionMaster() = 0;
};

// The bound model's queryers; null while no model is bound.
class IQueryerService {
public:
    virtual ~IQueryerService() = default;
    virtual IHardwareQueryer* HardwareQueryer() const = 0;
    virtual IInstructionQueryer* InstructionQueryer() const = 0;
    // Checks a line of IL the way the compiler takes it.
    virtual ICompileExecuter* ILVerifier() const = 0;
};

// The main window's hooks. Without a main window (a test, the start) they answer "not monitoring"
// and do nothing.
class IFrameHooks {
public:
    virtual ~IFrameHooks() = default;
    virtual bool IsMonitoring() const = 0;
    virtual bool IsOnlineModify() const = 0;
    // Holds the monitoring cycle while a dialog talks to the controller itself.
    virtual void SetMonitorPaused(bool paused) = 0;
    // Commits the value typed into the field that has the focus, wherever it is in the window,
    // and the texts kept in windows behind; false after the box that says which was refused.
    virtual bool CommitActiveEdit() = 0;
    // The EtherCAT axis and axis-group documents show the master's settings anew.
    virtual void RefreshAxisDocuments() = 0;
    // The local variables of a program open in a window, as typed there (saved or not); null
    // when no window shows it.
    virtual CLVTList* OpenProgramLocalVars(int fileId) const = 0;
};
