#pragma once
// A run-time plug-in taken through its life the way the environment does it, for the tests of
// each shipped plug-in: loaded from the program's plug-in folder, attached, run, detached and
// unloaded, twice; afterwards every registered meta type is used, which faults when one of them
// still points into the unloaded library.
#include "platform/core/library.h"
#include "platform/core/paths.h"
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <functional>
#include <gtest/gtest.h>

namespace pluginlife {

// Whether the library at path is mapped into this process.
inline bool IsMapped(const QString& path)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    const QByteArray needle = QFileInfo(path).canonicalFilePath().toUtf8();
    return maps.open(QIODevice::ReadOnly) && !needle.isEmpty() && maps.readAll().contains(needle);
}

// Reads the name of every registered meta type and looks each up by it.
inline int UseEveryMetaType()
{
    int used = 0;
    for (int id : g_RegisteredMetaTypeIds()) {
        const QMetaType type(id);
        EXPECT_EQ(QMetaType::fromName(type.name()).id(), id) << type.name();
        ++used;
    }
    return used;
}

// Loads the plug-in at path, hands its object to `run` (which attaches it, uses it and detaches
// it as the host does), checks that it left no meta type of its image registered, and unloads it.
inline void RunOnce(const QString& path, const std::function<void(QObject&)>& run)
{
    CPluginLibrary plugin;
    ASSERT_TRUE(plugin.SetFile(path)) << plugin.ErrorString().toStdString();
    QObject* object = plugin.Load();
    ASSERT_NE(object, nullptr) << plugin.ErrorString().toStdString();
    const void* image = object->metaObject();  // an address inside the library
    run(*object);
    EXPECT_EQ(g_MetaTypesOfImage(image), QStringList());
    EXPECT_TRUE(plugin.Unload()) << plugin.ErrorString().toStdString();
    EXPECT_FALSE(IsMapped(path));
}

// The whole life: two runs with an unload between them, then the registries in use.
inline void LoadRunUnloadTwice(const QString& path, const std::function<void(QObject&)>& run)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        RunOnce(path, run);
    }
    EXPECT_GT(UseEveryMetaType(), 0);
}

}  // namespace pluginlife
