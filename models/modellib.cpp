// The model description library: one source, built once per controller model with its model code
// (MODEL_CODE) and its generated resource table. The exports hand out UTF-16 texts of the model's
// descriptions; a Linux library has no language resources of its own, so the caller chooses the
// language explicitly (SetResourceLanguage) before reading.
#include "models/modelres.h"

#include <cstring>
#include <string>

#ifndef MODEL_CODE
#error "MODEL_CODE must be defined"
#endif

#define MODEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The one result string: each export call replaces its contents. Its storage is reserved once for
// the largest resource, so a pointer handed out earlier keeps pointing into it (at the latest text).
std::u16string g_result;
int g_language = 2052;

const ModelResource* FindResource(const char* type, int id)
{
    // The chosen language first, then the Chinese version, then whatever version exists.
    const ModelResource* chinese = nullptr;
    const ModelResource* any = nullptr;
    for (const ModelResource* r = g_modelResources; r->type; ++r) {
        if (r->id != id || std::strcmp(r->type, type) != 0)
            continue;
        if (r->language == g_language)
            return r;
        if (r->language == 2052)
            chinese = r;
        if (!any)
            any = r;
    }
    return chinese ? chinese : any;
}

// Strict UTF-8 decoding; malformed sequences become U+FFFD instead of reading past the end.
void Utf8ToUtf16(const unsigned char* p, unsigned long n, std::u16string& out)
{
    out.clear();
    unsigned long i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        char32_t cp = 0xFFFD;
        unsigned long len = 1;
        if (c < 0x80) {
            cp = c;
        } else {
            int extra = 0;
            char32_t min = 0;
            if ((c & 0xE0) == 0xC0) {
                extra = 1;
                cp = c & 0x1F;
                min = 0x80;
            } else if ((c & 0xF0) == 0xE0) {
                extra = 2;
                cp = c & 0x0F;
                min = 0x800;
            } else if ((c & 0xF8) == 0xF0) {
                extra = 3;
                cp = c & 0x07;
                min = 0x10000;
            }
            bool ok = extra > 0 && i + extra < n;
            for (int k = 1; ok && k <= extra; ++k) {
                if ((p[i + k] & 0xC0) != 0x80)
                    ok = false;
                else
                    cp = (cp << 6) | (p[i + k] & 0x3F);
            }
            if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
                ok = false;
            if (ok)
                len = 1 + extra;
            else
                cp = 0xFFFD;
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
}

const char16_t* LoadXmlResource(const char* type, int id)
{
    const ModelResource* r = FindResource(type, id);
    if (!r || !r->data)
        return nullptr;
    static bool reserved = false;
    if (!reserved) {
        reserved = true;
        unsigned long largest = 0;
        for (const ModelResource* m = g_modelResources; m->type; ++m)
            largest = m->size > largest ? m->size : largest;
        g_result.reserve(largest + 1);
    }
    g_result.clear();
    // The first three bytes are the byte-order mark; a resource no longer than that is empty.
    if (r->size > 3)
        Utf8ToUtf16(reinterpret_cast<const unsigned char*>(r->data) + 3, r->size - 3, g_result);
    return g_result.c_str();
}

} // namespace

MODEL_EXPORT const char16_t* GetModuleIdentifier(int* code)
{
    // The code is delivered even when the identifier text is not.
    if (code)
        *code = MODEL_CODE;
    return LoadXmlResource("MODULE_IDENTIFIER", 1002);
}

MODEL_EXPORT const char16_t* ReadHardwareInfo() { return LoadXmlResource("HARDWARE_CONFIG", 1000); }
MODEL_EXPORT const char16_t* ReadIstructionInfo() { return LoadXmlResource("INSTRUCTION_DESCRIB", 1001); }
MODEL_EXPORT const char16_t* ReadSpecModalInfo() { return LoadXmlResource("SPEC_MODULES", 1003); }

// Chooses the language version the reads return (2052 Chinese, 1033 English, 1049 Russian); a
// language the model does not ship falls back to Chinese.
MODEL_EXPORT void SetResourceLanguage(int language) { g_language = language; }
