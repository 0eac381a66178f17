/*
 * Lists the installed model libraries and builds queryers from their texts or from project XML.
 * Model texts come from g_ReadModelLibrary in the language fixed at construction and are handed to
 * the maker functions, which parse them. Failures are reported by FALSE or null with the reason in
 * m_error, while libraries skipped during listing are passed over silently.
 */
#include "extlib/queryer/queryer.h"
#include "extlib/queryer/modellibrary.h"
#include "extlib/queryer/queryerimpl.h"
#include "platform/core/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Project descriptions are small; a larger file is refused rather than read whole.
constexpr qint64 kMaxProjectFile = 64 * 1024 * 1024;
}

// An explicit language wins, then that of the string tables; if both are 0, the body falls back to
// 2052.
IQueryerCreater::IQueryerCreater(int language) : m_language(language ? language : g_GetStringLanguage())
{
    if (!m_language)
        m_language = 2052;
}

BOOL IQueryerCreater::SupportedQuery(const QString& configFolder, QList<tagGcmLib>& list, int)
{
    list.clear();
    const QDir dir(configFolder);
    if (configFolder.isEmpty() || !dir.exists()) {
        m_error = QStringLiteral("no configuration folder %1").arg(configFolder);
        return FALSE;
    }
    // Takes only files directly in the folder, sorted by name, which fixes the order of the list.
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
    for (const QFileInfo& fi : files) {
        tagModelTexts texts;
        QString error;
        // The reason goes into a local string, so one unusable file neither ends the listing nor
        // changes m_error. A folder without usable libraries still gives TRUE and an empty list.
        if (!g_ReadModelLibrary(fi.absoluteFilePath(), m_language, MODEL_READ_IDENTIFIER, texts, error))
            continue;   // not a model library
        const QStringList items = g_SplitModelIdentifier(texts.strIdentifier);
        if (items.isEmpty())
            continue;
        tagGcmLib lib;
        lib.nCode = texts.nCode;
        lib.strName = items.first();
        lib.strPath = fi.absoluteFilePath();
        lib.strIdentifier = texts.strIdentifier;
        list << lib;
    }
    return TRUE;
}

BOOL IQueryerCreater::CreateGCMQueryer(const QString& libraryPath, IHardwareQueryer*& hardware,
                                       IInstructionQueryer*& instruction)
{
    tagModelTexts texts;
    if (!g_ReadModelLibrary(libraryPath, m_language, MODEL_READ_HARDWARE | MODEL_READ_INSTRUCTION, texts, m_error))
        return FALSE;
    // Tests for null, not for empty: an empty text was delivered, and judging it is left to the
    // makers.
    if (texts.strHardware.isNull() || texts.strInstruction.isNull()) {
        m_error = QStringLiteral("%1 gives no description").arg(libraryPath);
        return FALSE;
    }
    IHardwareQueryer* hw = g_MakeHardwareQueryer(texts.strHardware, m_language, m_error);
    if (!hw)
        return FALSE;
    IInstructionQueryer* ins = g_MakeInstructionQueryer(texts.strInstruction, m_language, m_error);
    if (!ins) {
        // The hardware queryer already exists at this point and would leak without this.
        hw->Release();
        return FALSE;
    }
    // Outputs are assigned only when both queryers exist, so the caller never receives half a
    // pair.
    hardware = hw;
    instruction = ins;
    return TRUE;
}

IProjectQueryer* IQueryerCreater::CreateProjectQueryer(const QString& textOrPath, int bIsPath)
{
    QString text = textOrPath;
    // Only exactly 1 means a path; any other value takes the string as XML.
    if (bIsPath == 1) {
        QFile f(textOrPath);
        if (!f.open(QIODevice::ReadOnly)) {
            m_error = f.errorString();
            return nullptr;
        }
        // Checked before reading, so an oversized file never reaches memory; 67,108,864 bytes are
        // still accepted.
        if (f.size() > kMaxProjectFile) {
            m_error = QStringLiteral("%1 is too large").arg(textOrPath);
            return nullptr;
        }
        const QByteArray bytes = f.readAll();
        // A blank file is an error, whereas blank text passed directly starts a new document.
        // Without this test, the file would silently do the same.
        if (bytes.trimmed().isEmpty()) {
            m_error = QStringLiteral("%1 is empty").arg(textOrPath);
            return nullptr;
        }
        text = QString::fromUtf8(bytes);
    }
    return g_MakeProjectQueryer(text, m_error);
}

ISpecModalQueryer* IQueryerCreater::CreateSpecModalQueryer(const QString& libraryPath)
{
    tagModelTexts texts;
    if (!g_ReadModelLibrary(libraryPath, m_language, MODEL_READ_SPECMODULES, texts, m_error))
        return nullptr;
    // A null text means the library has the export but returned nothing; a missing export has
    // already failed in the read above.
    if (texts.strSpecModules.isNull()) {
        m_error = QStringLiteral("%1 gives no special-module description").arg(libraryPath);
        return nullptr;
    }
    return g_MakeSpecModalQueryer(texts.strSpecModules, m_language, m_error);
}
