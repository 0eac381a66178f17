#pragma once
// The one boundary between the environment and its run-time plug-ins (the instruction guides,
// the temperature-module wizard). A plug-in is a Qt plug-in library in the program's plug-in
// folder whose metadata the host reads without running any of its code; only a library whose
// metadata names this interface version and the kind the host looks for is loaded.
//
// What crosses: the interfaces below and records of Qt value types (QString, QList, QMap). A
// plug-in links Qt and the suite's shared libraries (platform, data, queryer, link) and nothing
// else, so every process-wide service (the link, the prompt service, the modal runner, the string
// tables) exists once in the process; what only the environment knows it hands over at load as
// IPluginServices. Neither side frees what the other allocated: records are owned by the side
// that made them, and the host copies every text it keeps before it unloads the library (a
// plug-in may hand over literals that live in its own image).
//
// Metadata (the JSON object of Q_PLUGIN_METADATA's FILE):
//   "ApiVersion"   the version below the plug-in was built against
//   "Comments"     the kind of plug-in ("Instruction Guide" for the guides, compared exactly)
//   "InternalName" its name: the library's file name without "lib" and ".so" (letter case aside)
//   "Name"         optional object of display names by language id ("2052", "1033", "1049")
// Kinds add keys of their own (guides: "GuideID", see guideapi.h).
#include <QString>
#include <QStringList>
#include <QtPlugin>

class IPromptService;
class QWidget;

// Raised whenever a class or record of the boundary changes; a host loads only plug-ins built
// against the version it speaks, and the interface ids below carry it too.
#define QUILLET_PLUGIN_API_VERSION 2

// What the environment gives a plug-in at load. The object lives until the plug-in is detached.
class IPluginServices {
public:
    virtual int ApiVersion() const = 0;
    // The language of the environment's texts: 2052 Chinese, 1033 English, 1049 Russian. A
    // plug-in keeps its own string tables and picks its texts in this language.
    virtual int Language() const = 0;
    // The open project's controller model and its numeric model code (0 when unknown); empty
    // without a project.
    virtual QString ModelName() const = 0;
    virtual int ModelId() const = 0;
    // Message boxes and file dialogs (the environment's prompt service: tests answer them).
    virtual IPromptService& Prompts() = 0;
    // The window the plug-in's windows belong to; may be null.
    virtual QWidget* MainWindow() = 0;
    // The controller link is the communication library's one link of the process (CCommunicater),
    // the one the environment opened; true while the environment has a task of its own on it
    // (a transfer, a compile on the way to a download, monitoring).
    virtual bool IsLinkBusy() const = 0;
    // The places of the open project that write an element of the letters numbered first to
    // last, one text each as the compile page names a program line ("SBR_2(4): MOV K1 D100"),
    // and the configuration functions tied to one ("MODBUS: ..."); the programs as last saved.
    // Empty when none does or without a project.
    virtual QStringList ElementWriters(const QString& letters, int first, int last) const = 0;

protected:
    ~IPluginServices() = default;
};

// Every plug-in: attached once after it was loaded, detached before it is unloaded.
class IQuilletPlugin {
public:
    virtual ~IQuilletPlugin() = default;
    // False refuses: the host unloads the library again without using it.
    virtual bool Attach(IPluginServices& services) = 0;
    virtual void Detach() = 0;
};

#define QUILLET_PLUGIN_IID "org.tessaly.quillet.Plugin/2"
Q_DECLARE_INTERFACE(IQuilletPlugin, QUILLET_PLUGIN_IID)
