/*
 * Reads texts out of a model library through its exported functions and splits the identifier text
 * into items. A read loads the library, resolves its exports, sets the language, and then copies
 * only the parts asked for into the caller's record. The copies are needed because the library
 * reuses one result buffer. The difference between a null and an empty text is kept, since callers
 * take null as "not delivered".
 */
#include "extlib/queryer/modellibrary.h"
#include "platform/core/library.h"
#include "platform/core/paths.h"

#include <QStringList>

namespace {

using TextFn = const char16_t* (*)();
using IdentFn = const char16_t* (*)(int*);
using LangFn = void (*)(int);

// A description longer than this is taken as a broken library rather than read on.
constexpr qsizetype kMaxTextChars = qsizetype(1) << 26;

// Copies a NUL-terminated text at once: the library reuses its one result string on every call.
bool CopyText(const char16_t* p, QString& out)
{
    out = QString();
    if (!p)
        return true;
    qsizetype n = 0;
    while (p[n] != 0) {
        // A text of exactly 67,108,864 characters still passes; one more stops the scan.
        if (++n > kMaxTextChars)
            return false;
    }
    // An empty text must come out empty but not null, because null stands for a null pointer from
    // the library.
    out = n ? QString(reinterpret_cast<const QChar*>(p), n) : QString(QLatin1String(""));
    return true;
}

} // namespace

bool g_ReadModelLibrary(const QString& path, int language, unsigned what, tagModelTexts& out, QString& error)
{
    // Clears results of an earlier call. A later failure does not undo parts already read, so the
    // record counts only when the function returns true.
    out = tagModelTexts();
    CLibrary lib;
    // Only the configuration folder of the installation holds model libraries.
    if (!lib.Load(path, QStringList{g_fGetConfigPath()})) {
        error = lib.ErrorString();
        return false;
    }
    const auto ident = lib.ResolveAs<IdentFn>("GetModuleIdentifier");
    const auto hardware = lib.ResolveAs<TextFn>("ReadHardwareInfo");
    const auto instruction = lib.ResolveAs<TextFn>("ReadIstructionInfo");
    const auto spec = lib.ResolveAs<TextFn>("ReadSpecModalInfo");
    // Must come before the text functions are called, so that they answer in this language. The
    // export is optional; without it the library's own setting stands.
    if (const auto setLanguage = lib.ResolveAs<LangFn>("SetResourceLanguage"))
        setLanguage(language);

    struct Part {
        unsigned bit;
        TextFn fn;
        QString* target;
        const char* name;
    };
    if (what & MODEL_READ_IDENTIFIER) {
        if (!ident) {
            error = QStringLiteral("%1 has no GetModuleIdentifier").arg(path);
            return false;
        }
        out.bHasIdentifier = true;
        int code = 0;
        const char16_t* text = ident(&code);
        out.nCode = code;
        if (!CopyText(text, out.strIdentifier)) {
            error = QStringLiteral("%1: identifier text too long").arg(path);
            return false;
        }
    }
    // Binds each request bit to its export and target field; a further text needs one more row
    // here. A missing export matters only when its bit is set, so a library without
    // ReadSpecModalInfo still serves a hardware read.
    const Part parts[] = {
        {MODEL_READ_HARDWARE, hardware, &out.strHardware, "ReadHardwareInfo"},
        {MODEL_READ_INSTRUCTION, instruction, &out.strInstruction, "ReadIstructionInfo"},
        {MODEL_READ_SPECMODULES, spec, &out.strSpecModules, "ReadSpecModalInfo"},
    };
    for (const Part& p : parts) {
        if (!(what & p.bit))
            continue;
        if (!p.fn) {
            error = QStringLiteral("%1 has no %2").arg(path, QLatin1String(p.name));
            return false;
        }
        if (!CopyText(p.fn(), *p.target)) {
            error = QStringLiteral("%1: %2 text too long").arg(path, QLatin1String(p.name));
            return false;
        }
    }
    return true;
}

QStringList g_SplitModelIdentifier(const QString& text)
{
    QString t = text;
    // Line ends go before the split, wherever they stand: "AB;\r\n 12 ;;" gives "AB" and "12".
    t.remove(u'\r');
    t.remove(u'\n');
    QStringList items;
    for (const QString& s : t.split(u';'))
        if (!s.trimmed().isEmpty())
            items << s.trimmed();
    return items;
}
