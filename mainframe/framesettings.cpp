/*
 * Fills a settings store with typed defaults and turns the stored colours and fonts into the
 * drawing items the editors share. g_CurrentDefaultContext gathers language, font face, palette
 * and model; g_DefaultSettings turns that context into a table, and g_EnsureDefaultSettings writes
 * the entries whose key is missing or of another kind. CGDIItems::Build then reads the same keys
 * by name, so CMainFrame ensures the defaults before it builds. Fonts travel as fixed 92-byte
 * records and colours as integers with red in the low byte, and both conversions must stay exact
 * inverses of their counterparts.
 */
#include "mainframe/framesettings.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QBrush>
#include <QGuiApplication>
#include <QPalette>
#include <QPen>
#include <QStandardPaths>
#include <QtEndian>

namespace {
// Fixes the byte order to little-endian whatever the host, so GetI32 reads back the same number.
void PutI32(QByteArray& b, std::int32_t v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}
// Reads four bytes without a length check; FromBytes tests the record size before it calls this.
std::int32_t GetI32(const char* p) { return qFromLittleEndian<std::int32_t>(p); }

// Finds the kind of a stored value by reading it twice with different defaults. A value of the
// asked kind comes back the same both times; where the getter falls back to its default, the
// answers differ, 0 against 1 or "a" against "b", and the test fails.
bool HasKind(const CResourceCenter& store, const QString& key, ESettingKind kind)
{
    if (!store.Contains(key))
        return false;
    switch (kind) {
    case ESettingKind::Number: return store.GetInt(key, 0) == store.GetInt(key, 1);
    case ESettingKind::Text: return store.GetString(key, QStringLiteral("a")) == store.GetString(key, QStringLiteral("b"));
    // Binary records are told apart by size alone, so a 92-byte block of any content passes as a
    // font.
    case ESettingKind::Font: return store.GetBinary(key).size() == tagLogFontW::kSize;
    // The size follows the structure: if tagSerialInfo grows, records stored before fail this test
    // and g_EnsureDefaultSettings replaces them with the default.
    case ESettingKind::LinkRecord: return store.GetBinary(key).size() == int(sizeof(tagSerialInfo));
    }
    return false;
}

// The default is in store form, blue-green-red, not the usual RGB order: 0xFF8000 gives red 0,
// green 128, blue 255.
QColor ColorSetting(const CResourceCenter& store, const QString& key, std::uint32_t def)
{
    return g_FromColorRef(std::uint32_t(store.GetInt(key, int(def))));
}

// Falls back to the default font when the record is missing or has the wrong size. The context is
// asked for without the model, because finding one would load the model libraries just to get a
// font.
QFont FontSetting(const CResourceCenter& store, const QString& key)
{
    tagLogFontW lf;
    if (tagLogFontW::FromBytes(store.GetBinary(key), lf))
        return lf.ToFont();
    return g_DefaultLogFont(g_CurrentDefaultContext(false)).ToFont();
}
}

// Writes 5 x 4 bytes of integers, 8 single bytes and 32 x 2 bytes of name, 92 in all. The order is
// the stored format, so a change here needs the same change in FromBytes and breaks records
// already kept.
QByteArray tagLogFontW::ToBytes() const
{
    QByteArray b;
    for (std::int32_t v : {lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight})
        PutI32(b, v);
    for (std::uint8_t v : {lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality,
                           lfPitchAndFamily})
        b.append(char(v));
    for (char16_t c : lfFaceName) {
        char raw[2];
        qToLittleEndian(quint16(c), raw);
        b.append(raw, 2);
    }
    return b;
}

// Leaves out untouched when the size is wrong, since the record is built in a local copy and
// handed over only at the end.
bool tagLogFontW::FromBytes(const QByteArray& b, tagLogFontW& out)
{
    if (b.size() != kSize)
        return false;
    const char* p = b.constData();
    tagLogFontW lf;
    lf.lfHeight = GetI32(p);
    lf.lfWidth = GetI32(p + 4);
    lf.lfEscapement = GetI32(p + 8);
    lf.lfOrientation = GetI32(p + 12);
    lf.lfWeight = GetI32(p + 16);
    // The pointers stand in the order ToBytes writes these fields, at offsets 20 to 27.
    std::uint8_t* bytes[] = {&lf.lfItalic, &lf.lfUnderline, &lf.lfStrikeOut, &lf.lfCharSet,
                             &lf.lfOutPrecision, &lf.lfClipPrecision, &lf.lfQuality, &lf.lfPitchAndFamily};
    for (int i = 0; i < 8; ++i)
        *bytes[i] = std::uint8_t(p[20 + i]);
    // The name starts at offset 28, after 20 + 8 bytes; its last unit is read at 28 + 62 = 90,
    // which ends the record exactly.
    for (int i = 0; i < 32; ++i)
        lf.lfFaceName[size_t(i)] = char16_t(qFromLittleEndian<quint16>(p + 28 + 2 * i));
    lf.lfFaceName[31] = 0;  // a stored name without its end is cut, never read past
    out = lf;
    return true;
}

// Stops at the first zero or after 32 units, so a name array without a terminator is still read
// within bounds.
QString tagLogFontW::FaceName() const
{
    int n = 0;
    while (n < 32 && lfFaceName[size_t(n)] != 0)
        ++n;
    return QString::fromUtf16(lfFaceName.data(), n);
}

// Clearing first removes the tail of a longer earlier name, and copying at most 31 units leaves
// the last one as the terminating zero.
void tagLogFontW::SetFaceName(const QString& name)
{
    lfFaceName.fill(0);
    const int n = int(qMin<qsizetype>(name.size(), 31));
    for (int i = 0; i < n; ++i)
        lfFaceName[size_t(i)] = name.at(i).unicode();
}

// Carries over face, size, weight, italic, underline and strikeout; the width, angles, character
// set and quality fields have no effect on the result.
QFont tagLogFontW::ToFont() const
{
    QFont f(FaceName());
    // The sign of the height is dropped, so -12 and 12 both give 12 pixels; 0 becomes 1 because Qt
    // refuses a pixel size that is not positive.
    f.setPixelSize(qMax(1, qAbs(lfHeight)));
    // Weight is reduced to two steps: 600 gives normal, 700 and above give bold.
    f.setWeight(lfWeight >= 700 ? QFont::Bold : QFont::Normal);
    f.setItalic(lfItalic != 0);
    f.setUnderline(lfUnderline != 0);
    f.setStrikeOut(lfStrikeOut != 0);
    return f;
}

// Red goes in the low byte: (10, 36, 106) becomes 0x6A240A. Alpha is lost.
std::uint32_t g_ColorRef(const QColor& c) { return std::uint32_t(c.red()) | std::uint32_t(c.green()) << 8 | std::uint32_t(c.blue()) << 16; }
// Bits above the low 24 are ignored, and the colour comes back opaque.
QColor g_FromColorRef(std::uint32_t ref) { return QColor(int(ref & 0xFF), int(ref >> 8 & 0xFF), int(ref >> 16 & 0xFF)); }

tagLogFontW g_DefaultLogFont(const tagDefaultContext& ctx)
{
    tagLogFontW lf;
    lf.lfHeight = ctx.chinese ? -12 : -10;
    lf.lfWeight = 400;
    lf.lfCharSet = ctx.chinese ? 134 : 1;
    lf.lfPitchAndFamily = 0x20;
    lf.SetFaceName(ctx.fontFace);
    return lf;
}

// The keys and kinds here must agree with the readers: Build uses the same names and repeats
// several of the constants as its own fallbacks, so a changed default belongs in both places.
std::vector<tagDefaultSetting> g_DefaultSettings(const tagDefaultContext& ctx)
{
    using K = ESettingKind;
    // Goes through int because the store's number setter takes one; the 32 bits are kept.
    auto num = [](std::uint32_t v) { return QVariant(int(v)); };
    const QByteArray font = g_DefaultLogFont(ctx).ToBytes();
    return {
        {QStringLiteral("bLineNumber"), K::Number, num(0)},
        {QStringLiteral("nZoomScale"), K::Number, num(100)},
        {QStringLiteral("nElemCommentLine"), K::Number, num(0)},
        {QStringLiteral("bShowSymbol"), K::Number, num(0)},
        {QStringLiteral("clrLDFocusRect"), K::Number, num(0x000000)},
        {QStringLiteral("clrLDText"), K::Number, num(0x000000)},
        {QStringLiteral("clrLDCommText"), K::Number, num(0x008000)},
        {QStringLiteral("clrLDWatchElem"), K::Number, num(0xFF8000)},
        {QStringLiteral("LDAlignCol"), K::Number, num(0)},
        {QStringLiteral("LDFontText"), K::Font, font},
        {QStringLiteral("clrLDBkgBrushColor"), K::Number, num(0xD8E9EC)},
        {QStringLiteral("SFCBackground"), K::Number, num(g_ColorRef(ctx.window))},
        {QStringLiteral("SFCSolidFocus"), K::Number, num(g_ColorRef(ctx.highlight))},
        {QStringLiteral("SFCSolid"), K::Number, num(0xFEF0DC)},
        {QStringLiteral("SFCSolidShadow"), K::Number, num(0x808080)},
        {QStringLiteral("SFCSolidBlank"), K::Number, num(0xFFFFFF)},
        {QStringLiteral("SFCSolidWatch"), K::Number, num(0xFF8000)},
        {QStringLiteral("SFCLineFocus"), K::Number, num(0x010A19)},
        {QStringLiteral("SFCLineBlank"), K::Number, num(0xFFFFFF)},
        {QStringLiteral("SFCLine"), K::Number, num(0x808000)},
        {QStringLiteral("SFCFocusText"), K::Number, num(g_ColorRef(ctx.highlightText))},
        {QStringLiteral("SFCText"), K::Number, num(g_ColorRef(ctx.menuText))},
        {QStringLiteral("bShowRetJumpDlg"), K::Number, num(1)},
        {QStringLiteral("SFC_FONT"), K::Font, font},
        {QStringLiteral("SFCOneGridWidth"), K::Number, num(72)},
        {QStringLiteral("SFCOneGridHeight"), K::Number, num(22)},
        {QStringLiteral("bILOvrMode"), K::Number, num(0)},
        {QStringLiteral("DefaultLanguage"), K::Number, num(0)},
        {QStringLiteral("DefaultPLCModel"), K::Text, ctx.defaultModel},
        {QStringLiteral("DefaultExportPath"), K::Text, QString()},
        {QStringLiteral("CommunicaterConfig"), K::LinkRecord, g_SerialInfoToBytes(tagSerialInfo())},
        {QStringLiteral("UpLoadModCfig"), K::Text, QString()},
        {QStringLiteral("RecentProjPath"), K::Text, ctx.documentsFolder},
        {QStringLiteral("FindDlgPos_X"), K::Number, num(0xFFFF)},
        {QStringLiteral("FindDlgPos_Y"), K::Number, num(0xFFFF)},
        {QStringLiteral("PlcConnMode"), K::Number, num(0)},
        {QStringLiteral("EPMIP"), K::Number, num(0x0A01A8C0)},
        {QStringLiteral("EPMPORT"), K::Number, num(9016)},
    };
}

// Judges a stored value by its kind only, never its range: an odd number under nZoomScale stays,
// while a text under that key is overwritten with 100.
QStringList g_EnsureDefaultSettings(CResourceCenter& store, const tagDefaultContext& ctx)
{
    QStringList written;
    for (const tagDefaultSetting& s : g_DefaultSettings(ctx)) {
        if (HasKind(store, s.key, s.kind))
            continue;
        switch (s.kind) {
        case ESettingKind::Number: store.SetInt(s.key, s.value.toInt()); break;
        case ESettingKind::Text: store.SetString(s.key, s.value.toString()); break;
        case ESettingKind::Font:
        case ESettingKind::LinkRecord: store.SetBinary(s.key, s.value.toByteArray()); break;
        }
        written << s.key;
    }
    return written;
}

// Reads the language, palette and folders as they are at the time of the call, so two calls can
// give different defaults.
tagDefaultContext g_CurrentDefaultContext(bool findModel)
{
    tagDefaultContext ctx;
    ctx.chinese = g_GetStringLanguage() == 2052;
    ctx.fontFace = g_LoadString(IDS_DEFAULT_FONT);
    ctx.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A palette exists only with a GUI application; under a plain core application, or none, the
    // colours keep the defaults of tagDefaultContext.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QPalette pal = QGuiApplication::palette();
        ctx.window = pal.color(QPalette::Base);
        ctx.highlight = pal.color(QPalette::Highlight);
        ctx.highlightText = pal.color(QPalette::HighlightedText);
        ctx.menuText = pal.color(QPalette::WindowText);
    }
    // Finding the first model loads every model library of the configuration folder.
    IQueryerCreater creater;
    QList<tagGcmLib> libs;
    // findModel stands first so that short-circuiting skips the costly query. A failed query or an
    // empty list leaves the model name empty.
    if (findModel && creater.SupportedQuery(g_fGetConfigPath(), libs, 2) && !libs.isEmpty())
        ctx.defaultModel = libs.first().strName;
    return ctx;
}

QStringList g_EnsureCurrentDefaultSettings(CResourceCenter& store)
{
    // When the model key is already a text, the context carries an empty model, which is harmless
    // because that entry is then skipped and not written.
    return g_EnsureDefaultSettings(store, g_CurrentDefaultContext(!HasKind(store, QStringLiteral("DefaultPLCModel"), ESettingKind::Text)));
}

// Replaces the whole slot, whatever kind it held before; an index outside 0 to 26 is ignored, as
// in the other setters.
void CGDIItems::SetPen(int index, const QColor& color, int width)
{
    if (index >= 0 && index < kCount)
        m_items[size_t(index)] = Item{emPen, color, width, {}, 0};
}
void CGDIItems::SetBrush(int index, const QColor& color)
{
    if (index >= 0 && index < kCount)
        m_items[size_t(index)] = Item{emBrush, color, 1, {}, 0};
}
void CGDIItems::SetFont(int index, const QFont& font)
{
    if (index >= 0 && index < kCount)
        m_items[size_t(index)] = Item{emFont, {}, 1, font, 0};
}
void CGDIItems::SetBitmap(int index, int resourceId)
{
    if (index >= 0 && index < kCount)
        m_items[size_t(index)] = Item{emBitmap, {}, 1, {}, resourceId};
}
// An index out of range yields a shared empty item, so callers always get a valid reference. A
// reference to a real slot shows later changes to that slot.
const CGDIItems::Item& CGDIItems::GetItem(int index) const
{
    static const Item empty;
    return index >= 0 && index < kCount ? m_items[size_t(index)] : empty;
}
// The slot's kind is not checked: a brush slot gives a pen of the brush's colour with width 1.
QPen CGDIItems::GetPen(int index) const
{
    const Item& i = GetItem(index);
    return QPen(i.color, i.width);
}
QBrush CGDIItems::GetBrush(int index) const { return QBrush(GetItem(index).color); }
QFont CGDIItems::GetFont(int index) const { return GetItem(index).font; }

// Fills indexes 0 to 26, and the editors find their objects by these numbers, so an index must
// keep its meaning. Calling it again after a settings change replaces all slots.
void CGDIItems::Build(const CResourceCenter& s)
{
    // The two line colours are read once because several slots share them: SFCLine serves pens 8
    // and 9 and brush 19, SFCLineFocus pens 6 and 10, in widths 1 and 3.
    const QColor sfcLine = ColorSetting(s, QStringLiteral("SFCLine"), 0x808000);
    const QColor sfcLineFocus = ColorSetting(s, QStringLiteral("SFCLineFocus"), 0x010A19);
    SetPen(0, ColorSetting(s, QStringLiteral("clrLDFocusRect"), 0), 1);
    SetPen(1, ColorSetting(s, QStringLiteral("clrLDText"), 0), 1);
    SetPen(2, ColorSetting(s, QStringLiteral("clrLDWatchElem"), 0xFF8000), 1);
    SetBrush(3, ColorSetting(s, QStringLiteral("clrLDText"), 0));
    SetBrush(4, ColorSetting(s, QStringLiteral("clrLDWatchElem"), 0xFF8000));
    SetFont(5, FontSetting(s, QStringLiteral("LDFontText")));
    SetPen(6, sfcLineFocus, 1);
    SetPen(7, ColorSetting(s, QStringLiteral("SFCLineBlank"), 0xFFFFFF), 1);
    SetPen(8, sfcLine, 1);
    SetPen(9, sfcLine, 3);
    SetPen(10, sfcLineFocus, 3);
    SetPen(11, ColorSetting(s, QStringLiteral("SFCFocusText"), 0xFFFFFF), 1);
    SetPen(12, ColorSetting(s, QStringLiteral("SFCText"), 0), 1);
    SetBrush(13, ColorSetting(s, QStringLiteral("SFCBackground"), 0xFFFFFF));
    SetBrush(14, ColorSetting(s, QStringLiteral("SFCSolidFocus"), 0x6A240A));
    SetBrush(15, ColorSetting(s, QStringLiteral("SFCSolid"), 0xFEF0DC));
    SetBrush(16, ColorSetting(s, QStringLiteral("SFCSolidShadow"), 0x808080));
    SetBrush(17, ColorSetting(s, QStringLiteral("SFCSolidBlank"), 0xFFFFFF));
    SetBrush(18, ColorSetting(s, QStringLiteral("SFCSolidWatch"), 0xFF8000));
    SetBrush(19, sfcLine);
    SetFont(20, FontSetting(s, QStringLiteral("SFC_FONT")));
    // Bitmap slots hold only the resource id; no image is loaded here.
    SetBitmap(21, 222);
    SetBitmap(22, 306);
    SetBitmap(23, 307);
    SetBitmap(24, 308);
    SetBrush(25, ColorSetting(s, QStringLiteral("clrLDBkgBrushColor"), 0xD8E9EC));
    // This grey has no settings key, so it stays the same whatever the store holds.
    SetBrush(26, QColor(240, 240, 240));
}
