#pragma once
// Registration of the document and view classes that the templates create by name. Modules call
// g_RegisterDocViewClass for their classes; any class a template names and no module has
// registered gets a plain placeholder, so that every file type still opens into a window.
#include "platform/widgets/docview.h"

template <typename T> void g_RegisterClass(const char* name)
{
    CRuntimeClass::Register(QString::fromLatin1(name), [] { return static_cast<QObject*>(new T); });
}

// Registers placeholder classes for every template class not registered yet.
void g_RegisterPlaceholderClasses(const QStringList& classNames, bool isView);
