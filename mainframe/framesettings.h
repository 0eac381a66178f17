#pragma once
// The display and link settings the main window guarantees at start, and how they are applied:
// every key is written with its default when it is missing or stored with another type; the
// drawing objects of the editors are built from the colours and fonts, and the PC link is set
// up from the link keys (config/link/linksetup.h; no port is opened here).
#include "config/link/linksetup.h"
#include "extlib/gorlen/commtypes.h"
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <vector>

class CResourceCenter;
class QPen;
class QBrush;
class QPixmap;

// Font record as the settings store keeps it (92 bytes, little-endian, UTF-16 face name).
struct tagLogFontW {
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    std::array<char16_t, 32> lfFaceName{};

    static constexpr int kSize = 92;
    QByteArray ToBytes() const;
    static bool FromBytes(const QByteArray& bytes, tagLogFontW& out);
    QString FaceName() const;
    void SetFaceName(const QString& name);
    QFont ToFont() const;
};

// Stored kinds of the settings. Integers of every width share one stored kind (a 32-bit
// number); records are binary blocks of their exact size.
enum class ESettingKind { Number, Text, Font, LinkRecord };

struct tagDefaultSetting {
    QString key;
    ESettingKind kind;
    QVariant value;   // int (as DWORD bits), QString or QByteArray
};

// What the defaults depend on besides constants.
struct tagDefaultContext {
    bool chinese = true;         // user-interface language 2052
    QString defaultModel;        // first supported model, empty when none
    QString documentsFolder;
    QString fontFace;            // string 63108
    QColor window = Qt::white;   // system colours
    QColor highlight = QColor(10, 36, 106);
    QColor highlightText = Qt::white;
    QColor menuText = Qt::black;
};

// Colour as the store keeps it: 0x00BBGGRR.
std::uint32_t g_ColorRef(const QColor& c);
QColor g_FromColorRef(std::uint32_t ref);

// The settings table in order.
std::vector<tagDefaultSetting> g_DefaultSettings(const tagDefaultContext& ctx);
tagLogFontW g_DefaultLogFont(const tagDefaultContext& ctx);
// Writes every default whose key is missing or of another kind; keeps the rest. Returns the
// keys written.
QStringList g_EnsureDefaultSettings(CResourceCenter& store, const tagDefaultContext& ctx);
// The context of this installation (language, model list of the configuration folder, palette);
// without findModel the model is left empty and no model library is loaded.
tagDefaultContext g_CurrentDefaultContext(bool findModel = true);
// g_EnsureDefaultSettings in the current context, the model looked for only when it is missing.
QStringList g_EnsureCurrentDefaultSettings(CResourceCenter& store);

// The shared drawing objects of the ladder and SFC editors (27 items by index).
class CGDIItems {
public:
    enum Kind { emEmpty, emPen, emBrush, emFont, emBitmap };
    struct Item {
        Kind kind = emEmpty;
        QColor color;
        int width = 1;
        QFont font;
        int bitmapId = 0;
    };
    static constexpr int kCount = 27;

    void SetPen(int index, const QColor& color, int width);
    void SetBrush(int index, const QColor& color);
    void SetFont(int index, const QFont& font);
    void SetBitmap(int index, int resourceId);
    const Item& GetItem(int index) const;
    QPen GetPen(int index) const;
    QBrush GetBrush(int index) const;
    QFont GetFont(int index) const;

    // Fills every item from the settings.
    void Build(const CResourceCenter& store);

private:
    std::array<Item, kCount> m_items{};
};
