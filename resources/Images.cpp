// SPDX-License-Identifier: Apache-2.0
#include "resources/Images.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <map>
#include <memory>

#include "resources/Identity.h"

// Outside any namespace, as the resource initialiser requires.
static void InitImageResources()
{
    // The static's initialiser runs on the first call only, so callers may ask as often as they
    // like. Both ways to the built-in drawings, Renderer and SplashImage, call this before they
    // open a ":/images/" path.
    static const bool bDone = [] {
        Q_INIT_RESOURCE(presslet);
        return true;
    }();
    (void)bDone;
}

namespace images {
namespace {

// FULL is the whole picture, used for base drawings; the others name the quarter a badge takes.
// PaintLayers also treats every value but FULL as a badge and puts a ring under it.
enum Corner { FULL, TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT };

// sName is the file name of a drawing without folder or extension, as Renderer expects it. In a
// list of layers the order is the painting order: the first lies at the bottom.
struct Layer {
    QString sName;
    Corner eCorner;
};
using Layers = std::vector<Layer>;

// One renderer per drawing, made on first use and kept (GUI thread only).
QSvgRenderer* Renderer(const QString& sName)
{
    // The cache owns the renderers through shared pointers, so callers get a bare pointer that
    // they must not delete. Entries are never removed, which keeps those pointers good.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    auto it = cache.find(sName);
    if (it == cache.end()) {
        InitImageResources();
        auto r = std::make_shared<QSvgRenderer>(QStringLiteral(":/images/%1.svg").arg(sName));
        // A drawing that is missing or cannot be parsed is kept as a null entry. The name is then
        // not tried again, and each later call returns null at once.
        it = cache.insert(sName, r->isValid() ? r : nullptr);
    }
    return it->get();
}

// Halves both sides and shifts by that half for right and bottom. For a 32 by 32 picture at 0,0,
// BOTTOM_RIGHT gives the 16 by 16 square that starts at 16,16.
QRectF CornerRect(const QRectF& r, Corner c)
{
    // Badges take a quarter of the picture; at 16 pixels that is 8 by 8.
    const qreal w = r.width() / 2, h = r.height() / 2;
    switch (c) {
    case TOP_LEFT:
        return {r.left(), r.top(), w, h};
    case TOP_RIGHT:
        return {r.left() + w, r.top(), w, h};
    case BOTTOM_LEFT:
        return {r.left(), r.top() + h, w, h};
    case BOTTOM_RIGHT:
        return {r.left() + w, r.top() + h, w, h};
    case FULL:
        break;
    }
    // Reached for FULL, which has no case of its own that returns.
    return r;
}

// Paints the layers from first to last into r, each later one over the earlier ones. A layer
// without a usable drawing is left out and the rest are still painted.
void PaintLayers(QPainter& p, const QRectF& r, const Layers& layers)
{
    // Pen, brush and render hints change below; save and restore give the painter back as it came.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Layer& l : layers) {
        QSvgRenderer* pRenderer = Renderer(l.sName);
        if (!pRenderer)
            continue;
        const QRectF target = CornerRect(r, l.eCorner);
        if (l.eCorner != FULL) {
            // A thin light ring keeps a badge apart from the drawing below.
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 200));
            // Painted before the badge, so that only its rim shows around a round one. Half a unit
            // on each side makes a 9 by 9 ellipse for an 8 by 8 badge.
            p.drawEllipse(target.adjusted(-0.5, -0.5, 0.5, 0.5));
        }
        pRenderer->render(&p, target);
    }
    p.restore();
}

// Draws its layers at whatever size is asked, so a 16-pixel image stays
// sharp on a screen scaled to 200 %.
class CComposedIconEngine : public QIconEngine
{
public:
    explicit CComposedIconEngine(Layers layers) : m_layers(std::move(layers)) {}

    // Asks for the picture in device pixels and then marks it with the ratio, so it fills rect
    // without being scaled up. A 16 by 16 rect on a screen at 200 % takes a 32 by 32 pixmap.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Through the cache: drawing the layers each time would cost every
        // repaint of a row its vector rendering.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = pixmap(rect.size() * dpr, mode, state);
        // pm is this call's own copy; the one in the cache keeps a ratio of 1, as pixmap() deals
        // in device pixels only.
        pm.setDevicePixelRatio(dpr);
        painter->drawPixmap(rect, pm);
    }

    // Returns the cached picture of this size and mode, or draws it once and keeps it. The state
    // has no influence on the layers, so on and off share one entry.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        // Width sits from bit 32 up, height from bit 8, and the mode in the lowest 8 bits. A
        // disabled 32 by 32 picture has mode 1 and so the key 0x2000002001.
        const quint64 key = (quint64(size.width()) << 32) | (quint64(size.height()) << 8) | mode;
        if (auto it = m_cache.find(key); it != m_cache.end())
            return it->second;
        // QImage does not clear its memory, hence the fill: whatever the layers leave uncovered
        // must be transparent.
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            // The braces end the painter before the image is turned into a pixmap.
            QPainter p(&img);
            PaintLayers(p, QRectF(QPointF(0, 0), QSizeF(size)), m_layers);
        }
        QPixmap pm = QPixmap::fromImage(img);
        // Only a QApplication has a widget style to make the greyed picture. Under any other
        // application object a disabled image looks like the normal one.
        if (mode == QIcon::Disabled && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QStyleOption opt;
            opt.palette = QGuiApplication::palette();
            pm = QApplication::style()->generatedIconPixmap(QIcon::Disabled, pm, &opt);
        }
        m_cache[key] = pm;
        return pm;
    }

    // The layers can be drawn at any size, so the size asked for is granted as it is.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    // The copy takes the layers only and starts with an empty cache.
    QIconEngine* clone() const override { return new CComposedIconEngine(m_layers); }
    QString key() const override { return QStringLiteral("presslet-composed"); }

private:
    Layers m_layers;
    // Finished pictures by the key made in pixmap(); entries stay as long as the engine does.
    std::map<quint64, QPixmap> m_cache;
};

// The QIcon takes ownership of the engine. Copies of the icon share that engine, and with it the
// pictures already drawn.
QIcon Composed(Layers layers)
{
    return QIcon(new CComposedIconEngine(std::move(layers)));
}

// Turns an image number into its layers: 0 to 11 and 12 to 23 are computed from the parts of the
// number, 24 to 32 are looked up by name. For 0 to 32 the base drawing comes first, and the
// three-argument PrinterImage relies on that when it swaps the base.
Layers PrinterLayers(int n)
{
    // Bits 0 and 1 are default and shared, bits 2 and 3 the state. For 7, 7 & 1 and 7 & 2 are both
    // set and 7 & 12 is 4: default, shared and paused.
    if (n >= 0 && n < 12) {
        Layers l{{"printer_local", FULL}};
        if (n & 1)
            l.push_back({"badge_default", TOP_LEFT});
        if (n & 2)
            l.push_back({"badge_shared", BOTTOM_LEFT});
        if ((n & 12) == 4)
            l.push_back({"badge_paused", BOTTOM_RIGHT});
        else if ((n & 12) == 8)
            l.push_back({"badge_error", BOTTOM_RIGHT});
        return l;
    }
    // Two groups of six, online and then offline, with the same order of states in each. For 21, k
    // is 9, so it is offline, and s is 3: default and paused.
    if (n >= 12 && n < 24) {
        const int k = n - 12;
        const bool bOffline = k >= 6;
        const int s = k % 6; // 0/1 normal, 2/3 paused, 4/5 error; odd: default
        Layers l{{bOffline ? "printer_unavailable" : "printer_network", FULL}};
        if (s & 1)
            l.push_back({"badge_default", TOP_LEFT});
        if (bOffline)
            l.push_back({"badge_offline", TOP_RIGHT});
        if (s / 2 == 1)
            l.push_back({"badge_paused", BOTTOM_RIGHT});
        else if (s / 2 == 2)
            l.push_back({"badge_error", BOTTOM_RIGHT});
        return l;
    }
    switch (n) {
    case IMG_PRINTER_LOCAL_UNAVAILABLE:
        return {{"printer_local_unavailable", FULL}, {"badge_offline", TOP_RIGHT}};
    case IMG_FOLDER:
        return {{"folder", FULL}};
    case IMG_ROOT:
        return {{"root", FULL}};
    case IMG_SERVER:
        return {{"server", FULL}};
    case IMG_NETWORK:
        return {{"network", FULL}};
    case IMG_DOMAIN:
        return {{"domain", FULL}};
    case IMG_FOLDER_OPEN:
        return {{"folder_open", FULL}};
    case IMG_SERVER_UNAVAILABLE:
        return {{"server", FULL}, {"badge_offline", TOP_RIGHT}};
    case IMG_DOMAIN_UNAVAILABLE:
        return {{"domain", FULL}, {"badge_offline", TOP_RIGHT}};
    default:
        // No layers at all. Composed would still make an icon of them, one that is not null but
        // draws nothing, so the public functions check the range first.
        return {};
    }
}

// One command: its number, the name looked up in the desktop theme, and the layers drawn when the
// theme has no such icon. Theme names are read as Latin-1.
struct CommandImageDef {
    UINT nId;
    const char* pszTheme;
    Layers fallback;
};

// The single table behind the command functions. Its order is the one CommandImageIds hands out,
// so moving a row changes what callers see. It is built once and never altered, which keeps the
// pointers from FindCommand valid.
const std::vector<CommandImageDef>& CommandDefs()
{
    static const std::vector<CommandImageDef> defs = {
        {32843, "edit-delete", {{"delete", FULL}}},
        {32844, "document-properties", {{"job", FULL}, {"gear", BOTTOM_RIGHT}}},
        {32801, "view-list-tree", {{"tree", FULL}}},
        {32803, "folder-new", {{"folder", FULL}, {"badge_add", BOTTOM_RIGHT}}},
        {32805, "list-add", {{"folder", FULL}, {"printer_local", BOTTOM_RIGHT}}},
        {32898, "preferences-desktop-color", {{"palette", FULL}}},
        {32796, "media-playback-pause", {{"printer_local", FULL}, {"badge_paused", BOTTOM_RIGHT}}},
        {32794, "edit-clear", {{"printer_local", FULL}, {"delete", BOTTOM_RIGHT}}},
        {32808, "printer-new", {{"printer_local", FULL}, {"badge_add", BOTTOM_RIGHT}}},
        {32771, "media-playback-pause", {{"job", FULL}, {"badge_paused", BOTTOM_RIGHT}}},
        {32777, "view-refresh", {{"job", FULL}, {"restart", BOTTOM_RIGHT}}},
        {57664, "help-about", {{"info", FULL}}},
        {57667, "help-contents", {{"help", FULL}}},
        {32775, "media-playback-start", {{"job", FULL}, {"play", BOTTOM_RIGHT}}},
        {32772, "edit-delete", {{"job", FULL}, {"delete", BOTTOM_RIGHT}}},
        {32778, "document-properties", {{"job", FULL}, {"gear", BOTTOM_RIGHT}}},
        {32802, "edit-rename", {{"folder", FULL}, {"pencil", BOTTOM_RIGHT}}},
        {32885, "network-server", {{"server", FULL}}},
        {32877, "edit-copy", {{"printer_network", FULL}, {"badge_add", BOTTOM_RIGHT}}},
        {32831, "emblem-default", {{"printer_local", FULL}, {"badge_default", TOP_LEFT}}},
        {32833, "list-remove", {{"printer_local", FULL}, {"badge_remove", BOTTOM_RIGHT}}},
        {32884, "document-page-setup", {{"job", FULL}, {"badge_default", BOTTOM_RIGHT}}},
        {32896, "network-server", {{"server", FULL}, {"gear", BOTTOM_RIGHT}}},
        {32870, "preferences-system", {{"gear", FULL}}},
        {32797, "configure-toolbars", {{"tree", FULL}, {"pencil", BOTTOM_RIGHT}}},
        {32909, "system-software-update", {{"network", FULL}, {"restart", BOTTOM_RIGHT}}},
        {32903, "appointment-soon", {{"info", FULL}, {"restart", BOTTOM_RIGHT}}},
        {32880, "view-sort-ascending", {{"tree", FULL}, {"play", BOTTOM_RIGHT}}},
        {32829, "view-refresh", {{"restart", FULL}}},
        {57600, "document-new", {{"job", FULL}, {"badge_add", BOTTOM_RIGHT}}},
        {57601, "document-open", {{"folder_open", FULL}}},
        {57603, "document-save", {{"save", FULL}}},
        {57665, "application-exit", {{"exit", FULL}}},
        {32941, "edit-find", {{"find", FULL}}},
        {32946, "go-next", {{"job", FULL}, {"badge_move", BOTTOM_RIGHT}}},
        {32943, "document-print", {{"printer_local", FULL}, {"job", BOTTOM_RIGHT}}},
        {32944, "view-history", {{"job", FULL}, {"badge_done", BOTTOM_RIGHT}}},
    };
    return defs;
}

const CommandImageDef* FindCommand(UINT nCommand)
{
    // The first row with the number wins, so a second row for the same command would never be
    // found.
    for (const CommandImageDef& d : CommandDefs())
        if (d.nId == nCommand)
            return &d;
    return nullptr;
}

} // namespace

QIcon PrinterImage(int nIndex)
{
    // Filled completely on the first valid request. Creating the icons is cheap, as their layers
    // are drawn only when a size is asked for.
    static std::vector<QIcon> list;
    if (nIndex < 0 || nIndex >= kPrinterImageCount)
        return {};
    if (list.empty())
        for (int i = 0; i < kPrinterImageCount; ++i)
            list.push_back(Composed(PrinterLayers(i)));
    return list[size_t(nIndex)];
}

QIcon PrinterImage(int nIndex, bool bClass, bool bServerDefault)
{
    // Numbers from 24 on have no class or server default form, and without either mark the plain
    // list already holds the image. Numbers out of range go the same way and come back as a null
    // icon.
    if (nIndex < 0 || nIndex >= 24 || (!bClass && !bServerDefault))
        return PrinterImage(nIndex);
    static std::map<int, QIcon> cache;
    // Four keys for each image number, the two marks in the lowest bits. Image 13 for a class that
    // is also the server default has the key 13 * 4 + 3 = 55.
    const int key = nIndex * 4 + (bClass ? 2 : 0) + (bServerDefault ? 1 : 0);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    // A copy of the layers, changed below without touching the plain list. It is never empty here,
    // since the number lies between 0 and 23, so front() may be used.
    Layers l = PrinterLayers(nIndex);
    // A class that cannot be reached keeps the unreachable drawing.
    if (bClass && l.front().sName != QLatin1String("printer_unavailable"))
        l.front().sName =
            nIndex < 12 ? QStringLiteral("printer_class") : QStringLiteral("printer_class_network");
    if (bServerDefault)
        l.push_back(
            {QStringLiteral("badge_server_default"), nIndex < 12 ? TOP_RIGHT : BOTTOM_LEFT});
    return cache[key] = Composed(std::move(l));
}

QIcon JobImage(int nIndex)
{
    // The position in this list is the image number: the order must stay that of IMG_JOB to
    // IMG_JOB_PRINTING, and the count that of kJobImageCount, which guards the access below.
    static const std::vector<Layers> layers = {
        {{"job", FULL}},
        {{"job", FULL}, {"badge_paused", BOTTOM_RIGHT}},
        {{"job", FULL}, {"badge_error", BOTTOM_RIGHT}},
        {{"job", FULL}, {"play", BOTTOM_RIGHT}},
    };
    static std::vector<QIcon> list;
    if (nIndex < 0 || nIndex >= kJobImageCount)
        return {};
    if (list.empty())
        for (const Layers& l : layers)
            list.push_back(Composed(l));
    return list[size_t(nIndex)];
}

const std::vector<UINT>& CommandImageIds()
{
    // Taken from the command table, so a row added there appears here without further work.
    static const std::vector<UINT> ids = [] {
        std::vector<UINT> v;
        for (const CommandImageDef& d : CommandDefs())
            v.push_back(d.nId);
        return v;
    }();
    return ids;
}

// Looks the command up once and keeps the icon. The choice between theme and own drawing is
// therefore made at the first request and holds for later ones. Unknown commands are not cached.
QIcon CommandImage(UINT nCommand)
{
    static std::map<UINT, QIcon> cache;
    if (auto it = cache.find(nCommand); it != cache.end())
        return it->second;
    const CommandImageDef* d = FindCommand(nCommand);
    if (!d)
        return {};
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(d->pszTheme), Composed(d->fallback));
    cache[nCommand] = icon;
    return icon;
}

QString CommandThemeName(UINT nCommand)
{
    const CommandImageDef* d = FindCommand(nCommand);
    // The name comes straight from the table, whether or not the current theme has an icon for it.
    return d ? QString::fromLatin1(d->pszTheme) : QString();
}

QIcon NamedImage(const QString& sName)
{
    // Asking for the renderer first is what makes an unknown name a null icon. Composed alone
    // would return one that claims to exist and paints nothing.
    if (!Renderer(sName))
        return {};
    return Composed({{sName, FULL}});
}

QIcon ThemedIcon(const QString& sThemeName, const QString& sFallback)
{
    // The fallback is made before the theme is asked. When neither name is known the result is a
    // null icon.
    return QIcon::fromTheme(sThemeName, NamedImage(sFallback));
}

QIcon IconResource(UINT nId)
{
    switch (nId) {
    case 129:
        return PrinterImage(IMG_PRINTER_LOCAL);
    case 134:
        return Composed({{"printer_network", FULL}});
    case 136:
        return NamedImage(QStringLiteral("close"));
    case 137:
        return NamedImage(QStringLiteral("close_hot"));
    default:
        return {};
    }
}

QIcon CheckMarkImage()
{
    return NamedImage(QStringLiteral("check"));
}

QPixmap SplashImage(qreal dDevicePixelRatio)
{
    // Whole device pixels, each side rounded by itself: at a ratio of 1.5, 880.5 by 432 becomes
    // 881 by 432.
    const QSize size(qRound(kSplashWidth * dDevicePixelRatio),
                     qRound(kSplashHeight * dDevicePixelRatio));
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // Black is also what remains when the drawing cannot be read: the text is then empty, the
    // renderer is not valid and nothing is painted over it.
    img.fill(Qt::black);
    // The drawing leaves a mark for the version, so that it is written in
    // one place only.
    InitImageResources();
    QFile file(QStringLiteral(":/images/splash.svg"));
    QByteArray svg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // Must happen in the text, before the renderer parses it. That is why the splash is read here
    // and does not go through Renderer, whose cache holds drawings as they are in the file.
    svg.replace("@PROJECT_VERSION@", presslet::identity::kVersion);
    if (QSvgRenderer r(svg); r.isValid()) {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        r.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    QPixmap pm = QPixmap::fromImage(img);
    // Set only after painting, which worked in device pixels. From here on the pixmap counts as
    // 587 by 288 logical ones.
    pm.setDevicePixelRatio(dDevicePixelRatio);
    return pm;
}

} // namespace images
