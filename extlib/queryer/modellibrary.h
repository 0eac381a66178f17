#pragma once
// Reading a model description library: loaded by absolute path from the installation's
// configuration folder for the reads, and unloaded again.
#include <QString>

struct tagModelTexts {
    int nCode = 0;
    bool bHasIdentifier = false;   // the library has GetModuleIdentifier
    QString strIdentifier;         // null when the library gave no text
    QString strHardware;
    QString strInstruction;
    QString strSpecModules;
};

enum : unsigned {
    MODEL_READ_IDENTIFIER = 1,
    MODEL_READ_HARDWARE = 2,
    MODEL_READ_INSTRUCTION = 4,
    MODEL_READ_SPECMODULES = 8,
};

// Reads the parts named by `what` in the given language. False with `error` set when the path is
// not an absolute path inside the configuration folder, the library cannot be loaded, or an
// export that was asked for is missing. A text the library does not deliver stays null.
bool g_ReadModelLibrary(const QString& path, int language, unsigned what, tagModelTexts& out, QString& error);

// The items of an identifier text (line ends removed, split at ";", empty items dropped).
QStringList g_SplitModelIdentifier(const QString& text);
