/*
 * Turns command IDs and tree image numbers into icons drawn from SVG resources. The lookups first
 * map a number to a drawing's name, and g_IconByName then wraps that name in a QIcon with its own
 * engine. Nothing is rasterised at that point: the engine renders when Qt asks for a pixmap, picks
 * light or dark colours from the application palette at that moment, and keeps the result in the
 * QPixmapCache shared by the process. Numbers without a drawing give an empty name, which ends as
 * a null icon.
 */
#include "resources/icons/iconset.h"
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <utility>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitIconResource() { Q_INIT_RESOURCE(quillet_icons); }

namespace {
const QString kPrefix = QStringLiteral(":/icons/");

void EnsureResource()
{
    // The static's initialiser runs the registration once, on the first call, and later calls cost
    // only a check. Whatever reads under kPrefix has to come through here first, or the files may
    // not be found.
    static const bool once = (InitIconResource(), true);
    (void)once;
}

// The drawings use a fixed palette; under a dark window colour the neutral colours swap
// lightness and the accents brighten so that they keep their contrast.
const std::pair<const char*, const char*> kDarkColours[] = {
    {"#3b3f45", "#d5d8dd"},  // ink
    {"#ffffff", "#2b2f34"},  // paper
    {"#e4e9f0", "#454b53"},  // pale face
    {"#8a9099", "#9aa0a8"},  // grey
    {"#1a64c0", "#5a9be6"},  // blue
    {"#a9cbf2", "#2f5f96"},
    {"#d4e5fa", "#3f77b5"},
    {"#23883f", "#45b462"},  // green
    {"#b7e2c2", "#2f6b3e"},
    {"#cc3333", "#e35d5d"},  // red
    {"#f7d58a", "#8a6a1f"},  // amber
    {"#7046b8", "#a283e0"},  // purple
    {"#d6c8f0", "#55428a"},
    {"#0f7f86", "#2fb3ba"},  // teal
    {"#b4e0e3", "#21676b"},
};

// A name without a drawing gives empty bytes, which QSvgRenderer reports as invalid, so Render
// needs no error path of its own.
QByteArray LoadSvg(const QString& name)
{
    EnsureResource();
    QFile f(kPrefix + name + QStringLiteral(".svg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QImage Render(const QString& name, const QSize& size, bool dark)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The image was cleared beforehand because QImage leaves its pixels uninitialised; a drawing
    // that fails to load therefore comes back fully transparent instead of as noise.
    QSvgRenderer renderer(g_IconSvg(name, dark));
    if (!renderer.isValid() || size.isEmpty())
        return image;
    QPainter p(&image);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// Disabled icons: grey, faded, as the styles draw disabled text.
void Fade(QImage& image)
{
    // The pixels are premultiplied, so the colour is unpremultiplied before the grey is taken and
    // multiplied again with the new alpha. Alpha drops to two fifths: 255 becomes 255 * 2 / 5 =
    // 102, and 0 stays 0, so the transparent background is unaffected.
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = qUnpremultiply(line[x]);
            const int g = qGray(c);
            line[x] = qPremultiply(qRgba(g, g, g, qAlpha(c) * 2 / 5));
        }
    }
}

class CSvgIconEngine : public QIconEngine {
public:
    explicit CSvgIconEngine(QString name) : m_name(std::move(name)) {}

    // Only Disabled gets a look of its own; Normal, Active and Selected share one picture, and the
    // on/off state is ignored.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const bool dark = g_IconsUseDarkInk();
        // The key holds everything that changes the pixels, for example
        // "quillet-icon:edit-cut:16x16:0:0". With the dark flag in it, a palette change leads to a
        // different entry and no cache clearing is needed. Anything new that alters the drawing
        // must be added here too, or stale pictures will be returned.
        const QString key = QStringLiteral("quillet-icon:%1:%2x%3:%4:%5")
                                .arg(m_name)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(int(mode == QIcon::Disabled))
                                .arg(int(dark));
        QPixmap pm;
        if (QPixmapCache::find(key, &pm))
            return pm;
        QImage image = Render(m_name, size, dark);
        if (mode == QIcon::Disabled)
            Fade(image);
        pm = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(key, pm);
        return pm;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Rendering happens in device pixels to stay sharp: a 16x16 rectangle at ratio 1.5 asks
        // for a 24x24 pixmap, which is then drawn into the original rectangle.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap pm = pixmap(rect.size() * dpr, mode, state);
        pm.setDevicePixelRatio(dpr);
        painter->drawPixmap(rect, pm);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Qt asks with the size in device pixels already.
        QPixmap pm = pixmap(size, mode, state);
        // Sets the ratio on this copy only. QPixmap is implicitly shared and detaches on the
        // write, so the cached entry, which may serve other scales, keeps its own ratio.
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    // A vector drawing fills whatever size is requested, so nothing is clamped to the sizes listed
    // below.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(16, 16), QSize(32, 32)}; }
    QIconEngine* clone() const override { return new CSvgIconEngine(m_name); }
    QString key() const override { return QStringLiteral("quillet-svg"); }
    QString iconName() override { return m_name; }
    // The engine never reports itself null, even for a missing drawing, which is why g_IconByName
    // checks that the file exists before creating one.
    bool isNull() override { return false; }

private:
    QString m_name;
};

// Buttons of the seven toolbars, and menu items whose function matches one of the drawings.
const QHash<unsigned int, QString>& CommandIcons()
{
    static const QHash<unsigned int, QString> map = {
        // standard
        {32858, "project-new"}, {32859, "project-open"}, {57603, "file-save"}, {32861, "project-save"},
        {57635, "edit-cut"}, {57634, "edit-copy"}, {57637, "edit-paste"}, {57643, "edit-undo"},
        {57644, "edit-redo"}, {57632, "edit-delete"}, {57636, "edit-find"}, {33097, "edit-find-project"},
        {57609, "file-print-preview"}, {57607, "file-print"}, {33037, "pane-instructions"},
        {32803, "pane-project"}, {32804, "pane-output"},
        // bookmarks
        {32918, "bookmark-toggle"}, {32919, "bookmark-next"}, {32916, "bookmark-previous"},
        {32990, "bookmark-clear"},
        // compile
        {32992, "build-compile"}, {32993, "build-compile-all"},
        // PLC
        {33166, "plc-port-settings"}, {32843, "plc-run"}, {32844, "plc-stop"}, {32882, "plc-download"},
        {32881, "plc-upload"}, {32893, "plc-monitor"}, {33149, "plc-write"}, {32895, "plc-force"},
        {32896, "plc-unforce"}, {32897, "plc-unforce-all"},
        // ladder
        {32931, "ld-contact-no"}, {32932, "ld-contact-nc"}, {32933, "ld-contact-rising"},
        {32934, "ld-contact-falling"}, {32926, "ld-contact-step"}, {32927, "ld-contact-compare"},
        {32840, "ld-coil"}, {32841, "ld-box"}, {33029, "ld-call"}, {32937, "ld-hline"}, {32935, "ld-vline"},
        {32929, "ld-inverter"}, {32930, "ld-vline-delete"}, {33167, "ld-pulse-rising"},
        {33168, "ld-pulse-falling"},
        // SFC
        {32853, "sfc-ladder-block"}, {32845, "sfc-initial-step"}, {32846, "sfc-step"},
        {32847, "sfc-transition"}, {32848, "sfc-jump"}, {32947, "sfc-reset"}, {32849, "sfc-select-branch"},
        {32850, "sfc-select-merge"}, {32851, "sfc-parallel-branch"}, {32852, "sfc-parallel-merge"},
        {32948, "sfc-line-right"}, {32949, "sfc-line-down"}, {32951, "sfc-line-lower-right"},
        {32950, "sfc-line-upper-right"},
        // menu items without a button
        {32892, "tree-comm"}, {32889, "tree-info"}, {33022, "tree-settings"}, {33019, "tree-wizard"},
        {33104, "instr-plc"},
    };
    return map;
}

// The position is the image number, so entries must not be reordered: image 8 is
// "tree-monitor-table". The array length is fixed by kProjectTreeImageCount; raising that without
// adding names would leave null pointers at the end.
const char* const kProjectTreeIcons[kProjectTreeImageCount] = {
    "tree-project", "tree-program-blocks", "tree-program-main", "tree-program-sub", "tree-function-block",
    "tree-program-int", "tree-global-vars", "tree-monitor-tables", "tree-monitor-table", "tree-page",
    "tree-chart", "tree-system-block", "tree-crossref-folder", "tree-crossref-table", "tree-cams",
    "tree-cam-channel", "tree-program-protected", "tree-program-unlocked", "tree-can", "tree-modbus",
    "tree-wizard", "tree-data-block", "tree-wizard-entry", "tree-plugin", "tree-comm", "tree-port",
    "tree-settings", "tree-slave", "tree-module", "tree-table", "tree-ethernet", "tree-axis",
    "tree-axis-group", "tree-ethercat", "tree-power", "tree-info",
};

// Ladder tree: image = element type + 1 (0 contact, 1 break contact, 2/3 pulse conversions,
// 4 step point, 5 box, 6 coil, 8 vertical connection, 9 inverter, 10 comparison contact,
// 12/13 edge contacts; 7 and 11 name no element and show a box).
const char* const kLadderTreeIcons[] = {
    "instr-group",        "ld-contact-no",    "ld-contact-nc", "ld-pulse-rising", "ld-pulse-falling",
    "ld-contact-step",    "ld-box",           "ld-coil",       "ld-box",          "ld-vline",
    "ld-inverter",        "ld-contact-compare", "ld-box",      "ld-contact-rising", "ld-contact-falling",
};
// Indexed directly by image number, with 0 for the group node; the bound is taken from the array
// itself, so appending a name is enough to extend it.
const char* const kSfcTreeIcons[] = {
    "instr-group", "sfc-initial-step", "sfc-step", "sfc-ladder-block", "sfc-transition", "sfc-jump", "sfc-reset",
};
}  // namespace

bool g_IconsUseDarkInk()
{
    // The palette belongs to QGuiApplication. With no application object, or only a
    // QCoreApplication, the answer is false and the drawings keep their own colours.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // True means the window background is dark, so the drawings switch to the second column of
    // kDarkColours, where the ink is light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QByteArray g_IconSvg(const QString& name, bool dark)
{
    QByteArray svg = LoadSvg(name);
    // Plain text replacement, pair after pair over the whole file, and case-sensitive. Since later
    // pairs see the output of earlier ones, a dark value must not equal the light value of a later
    // pair, or it would be swapped twice. Colours outside the table stay as drawn.
    if (dark)
        for (const auto& [light, darkColour] : kDarkColours)
            svg.replace(light, darkColour);
    return svg;
}

QStringList g_IconNames()
{
    EnsureResource();
    QStringList names = QDir(kPrefix).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    // Drops the four characters of ".svg", so "edit-cut.svg" becomes "edit-cut", the form
    // g_IconByName takes.
    for (QString& n : names)
        n.chop(4);
    return names;
}

QIcon g_IconByName(const QString& name)
{
    EnsureResource();
    if (name.isEmpty() || !QFile::exists(kPrefix + name + QStringLiteral(".svg")))
        return {};
    // QIcon takes ownership of the engine.
    return QIcon(new CSvgIconEngine(name));
}

// An ID outside the table yields an empty string, which g_CommandIcon passes on to become a null
// icon.
QString g_CommandIconName(unsigned int commandId) { return CommandIcons().value(commandId); }

QIcon g_CommandIcon(unsigned int commandId) { return g_IconByName(g_CommandIconName(commandId)); }

// The order is that of a hash and not stable; sort the list where order matters.
QList<unsigned int> g_IconCommandIds() { return CommandIcons().keys(); }

QString g_ProjectTreeIconName(int image)
{
    return image >= 0 && image < kProjectTreeImageCount ? QString::fromLatin1(kProjectTreeIcons[image]) : QString();
}

QIcon g_ProjectTreeIcon(int image) { return g_IconByName(g_ProjectTreeIconName(image)); }

QString g_InstructionTreeIconName(int kind, int image)
{
    // Needed for all kinds below, since they test only the upper bound: -1 would otherwise index
    // before the arrays or pass as a module.
    if (image < 0)
        return {};
    switch (kind) {
    case emIconTreeLD:
        return image < int(std::size(kLadderTreeIcons)) ? QString::fromLatin1(kLadderTreeIcons[image]) : QString();
    case emIconTreeIL:
        return image == 0 ? QStringLiteral("instr-group") : image == 1 ? QStringLiteral("instr-il") : QString();
    case emIconTreeSFC:
        return image < int(std::size(kSfcTreeIcons)) ? QString::fromLatin1(kSfcTreeIcons[image]) : QString();
    case emIconTreeModules:
        // Image 0 is the PLC itself, 1 to 10 share one module drawing, and 11 upwards has none.
        return image == 0 ? QStringLiteral("instr-plc") : image <= 10 ? QStringLiteral("instr-module") : QString();
    default:
        return {};
    }
}

QIcon g_InstructionTreeIcon(int kind, int image) { return g_IconByName(g_InstructionTreeIconName(kind, image)); }
