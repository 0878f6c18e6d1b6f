// SPDX-License-Identifier: Apache-2.0
// The small controls and the picture set, on the offscreen platform.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEnterEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardItemModel>
#include <QStyleOptionMenuItem>
#include <QtTest>
#include <functional>
#include <set>
#include <vector>

#include "resources/Images.h"
#include "ui/controls/ColumnFit.h"
#include "ui/controls/Contrast.h"
#include "ui/controls/ListCtrlEx.h"
#include "ui/controls/MenuSpawn.h"
#include "ui/controls/SplashWnd.h"
#include "ui/controls/SplitterWndEx.h"
#include "ui/controls/StaticEx.h"
#include "ui/controls/StaticHyperlink.h"
#include "ui/controls/TrackingIconButton.h"

namespace {

// Numbered rows whose whole list is replaced in one change of layout, the
// way a live list takes a batch of rows that come and go.
class CRelayoutModel : public QAbstractTableModel
{
public:
    explicit CRelayoutModel(std::vector<int> rows) : m_rows(std::move(rows)) {}
    int rowCount(const QModelIndex& p = {}) const override
    {
        // A valid parent means a cell, and cells have no children here, so both counts are 0 for
        // one. Without this check a view that asks for children would find the whole table again
        // under each cell.
        return p.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        // Both columns of a row show the same number, and other roles get an empty value. The row
        // is used as a subscript without a range check, so the index must come from this model's
        // current layout.
        if (role != Qt::DisplayRole || !i.isValid())
            return {};
        return m_rows[static_cast<size_t>(i.row())];
    }
    // Replaces the whole list between the two layout signals, so no row is reported as inserted or
    // removed. A row is known by its number: with {0, 10, 20, 30} becoming {0, 10, 30}, an index
    // on 30 goes from row 3 to row 2, and one on 20 becomes invalid. Where a number occurs twice,
    // the first match is taken.
    void Relayout(std::vector<int> rows)
    {
        // This signal has to come before the persistent indexes are read: views and selection
        // models answer it by saving what they hold as persistent indexes, and those must be in
        // the list that is remapped.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        for (const QModelIndex& i : before) {
            const auto it =
                std::find(rows.begin(), rows.end(), m_rows[static_cast<size_t>(i.row())]);
            after << (it == rows.end() ? QModelIndex()
                                       : index(static_cast<int>(it - rows.begin()), i.column()));
        }
        // The old numbers are needed up to here, because the loop above looks up what each index
        // used to show. The indexes are then swapped before layoutChanged tells the views to read
        // the new rows.
        m_rows = std::move(rows);
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    std::vector<int> m_rows;
};

// Counts the paint events of the widget it is installed on. It returns false so that the widget
// still paints; the test sets n back to 0 before each change it measures.
class CPaintCounter : public QObject
{
public:
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        n += e->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Gives the path for a picture to be kept, or an empty string when the environment variable is
// unset, which the tests take as a sign to skip saving. The result of mkpath is not looked at
// here; a folder that could not be made shows up when the caller checks its save.
QString ShotPath(const QString& sName)
{
    const QByteArray dir = qgetenv("PRESSLET_SCREENSHOT");
    if (dir.isEmpty())
        return {};
    QDir().mkpath(QString::fromLocal8Bit(dir));
    return QDir(QString::fromLocal8Bit(dir)).filePath(sName);
}

// The fixed pixel format makes two pictures comparable byte by byte, whatever format the icon
// delivers. The size is in logical pixels, so the image measures size times dpr on each side.
QImage Render(const QIcon& icon, int size, qreal dpr = 1.0)
{
    return icon.pixmap(QSize(size, size), dpr).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool HasColourfulPixel(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Saturation runs from 0 for any grey to 255 for a pure colour, so black, white and
            // shades of grey do not count. The alpha limit leaves out faint, half transparent edge
            // pixels.
            if (c.alpha() > 200 && c.hsvSaturation() > 120)
                return true;
        }
    return false;
}

// The most a pixel of the picture stands out from bg: the solid strokes
// of the text (and a link's underline) reach the ink colour itself.
double MostContrast(const QImage& img, const QColor& bg)
{
    // 1 is the lowest ratio there is, that of a colour against itself, so a picture filled with bg
    // alone gives 1.
    double best = 1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            best = std::max(best, contrast::Ratio(img.pixelColor(x, y), bg));
    return best;
}

// Palettes the desktop may hand us; the dark ones as themes make them,
// some leaving roles at their light defaults.
struct CPaletteCase {
    // Used in the failure messages and as part of the screenshot's file name, so each case needs a
    // name of its own.
    const char* name;
    QPalette palette;
};

std::vector<CPaletteCase> Palettes()
{
    std::vector<CPaletteCase> cases;
    cases.push_back({"light", QApplication::palette()});
    // Derived from a dark button colour; the link stays pure blue.
    cases.push_back({"dark", QPalette(QColor(0x35, 0x35, 0x35), QColor(0x35, 0x35, 0x35))});
    // Dark window and text roles over the light palette's 3-D colours.
    QPalette half = QApplication::palette();
    // Setting a role without naming a colour group changes the active, inactive and disabled
    // groups together, so the case does not depend on which window is active.
    for (auto role : {QPalette::Window, QPalette::Button})
        half.setColor(role, QColor(0x35, 0x35, 0x35));
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        half.setColor(role, Qt::white);
    half.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
    cases.push_back({"dark over light", half});
    // A theme that sets its own readable link colour.
    QPalette themed(QColor(0x2b, 0x2b, 0x2b), QColor(0x20, 0x20, 0x20));
    themed.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    cases.push_back({"dark with its link colour", themed});
    // Light, with a dark colour that is not dark at all.
    QPalette pale = QApplication::palette();
    pale.setColor(QPalette::Dark, QColor(0xd0, 0xd0, 0xd0));
    pale.setColor(QPalette::Light, Qt::white);
    cases.push_back({"pale shadow", pale});
    return cases;
}

// Collects what the link handed to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Qt finds this slot by the name "open" that the tests pass to setUrlHandler, so the compiler
    // does not notice if one is renamed without the other. It has to stay a slot that takes a
    // single QUrl.
    void open(const QUrl& url) { urls << url; }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls a slot ending in _data
// first to fill the rows for its namesake. Two things outlive a single test: the switch that
// enables the splash and the URL handler for https. A test that depends on their state is affected
// by what ran before it.
class ControlsTest : public QObject
{
    Q_OBJECT
private slots:
    void printerImagesAreDistinctAndScale()
    {
        // Holds the pixels of each picture met so far and is shared by both loops, so a variant is
        // compared with the plain pictures as well as with the other variants. An insert that
        // reports false means the same pixels were there already.
        std::set<QByteArray> seen;
        for (int i = 0; i < images::kPrinterImageCount; ++i) {
            const QIcon icon = images::PrinterImage(i);
            QVERIFY2(!icon.isNull(), qPrintable(QString::number(i)));
            const QImage img = Render(icon, 16);
            QCOMPARE(img.size(), QSize(16, 16));
            // The constructor copies the bytes, so the entry stays valid after img is gone. A 16
            // by 16 picture at 4 bytes a pixel gives 1024 bytes, with no padding at the row ends
            // that could differ by chance.
            QByteArray bytes(reinterpret_cast<const char*>(img.constBits()),
                             int(img.sizeInBytes()));
            QVERIFY2(seen.insert(bytes).second,
                     qPrintable(QStringLiteral("image %1 repeats").arg(i)));
            // At 200 % the picture is drawn at 32 device pixels, not blown up.
            const QPixmap big = icon.pixmap(QSize(16, 16), 2.0);
            QCOMPARE(big.size(), QSize(32, 32));
        }
        // An index outside the list gives a null icon; it is not wrapped or clamped to a picture
        // that exists.
        QVERIFY(images::PrinterImage(-1).isNull());
        QVERIFY(images::PrinterImage(33).isNull());
        // Every printer image for a class and with the server's default mark
        // is one of its own, apart from every other (the per-user default's
        // included).
        for (int i = 0; i < 24; ++i) {
            // The two bits of v are the two flags: 1 is (false, true), 2 is (true, false) and 3 is
            // (true, true). 0 is left out because it is the plain picture, which the first loop
            // has already put in the set. Rows 0 to 17 add three pictures each and rows 18 to 23
            // only v = 1, so 60 in all.
            for (int v = 1; v < 4; ++v) {
                // A class working offline is drawn as any printer that is.
                if (i >= 18 && (v & 2))
                    continue;
                const QImage img = Render(images::PrinterImage(i, v & 2, v & 1), 16);
                QByteArray bytes(reinterpret_cast<const char*>(img.constBits()),
                                 int(img.sizeInBytes()));
                QVERIFY2(seen.insert(bytes).second,
                         qPrintable(QStringLiteral("image %1, variant %2 repeats").arg(i).arg(v)));
            }
        }
        // Both flags off must equal the call without flags; this is what allows the loop above to
        // start at 1.
        QCOMPARE(Render(images::PrinterImage(3, false, false), 16),
                 Render(images::PrinterImage(3), 16));
        for (int i = 0; i < images::kJobImageCount; ++i)
            QVERIFY(!images::JobImage(i).isNull());
        QVERIFY(images::JobImage(4).isNull());

        if (const QString path = ShotPath(QStringLiteral("images.png")); !path.isEmpty()) {
            // A sheet of the list at 16 and 32 pixels, with the indexes.
            QImage sheet(33 * 40 + 10, 170, QImage::Format_ARGB32);
            // A new QImage has undefined contents, so it is filled before anything is drawn on it.
            // Each picture has a column 40 pixels wide: the last, 32, starts at 10 + 32 * 40 =
            // 1290 and ends at 1322, inside the width of 1330.
            sheet.fill(Qt::white);
            QPainter p(&sheet);
            for (int i = 0; i < 33; ++i) {
                images::PrinterImage(i).paint(&p, QRect(10 + i * 40, 5, 16, 16));
                images::PrinterImage(i).paint(&p, QRect(10 + i * 40, 28, 32, 32));
                p.setPen(Qt::black);
                p.drawText(QRect(6 + i * 40, 64, 40, 20), Qt::AlignLeft, QString::number(i));
                if (i < 24) {
                    images::PrinterImage(i, false, true).paint(&p, QRect(10 + i * 40, 88, 32, 32));
                    images::PrinterImage(i, true, false).paint(&p, QRect(10 + i * 40, 128, 32, 32));
                }
            }
            // The painter is ended by hand because it would otherwise still be active on the image
            // when it is saved.
            p.end();
            QVERIFY(sheet.save(path));
        }
    }

    void commandImagesAndSplash()
    {
        const auto& ids = images::CommandImageIds();
        // The same number of pictures is expected from the tool bar resource in the menu test, so
        // a new command image changes both.
        QCOMPARE(int(ids.size()), 37);
        for (UINT id : ids) {
            QVERIFY2(!images::CommandImage(id).isNull(), qPrintable(QString::number(id)));
            QVERIFY(!images::CommandThemeName(id).isEmpty());
        }
        QVERIFY(images::CommandImage(12345).isNull());
        QVERIFY(images::NamedImage(QStringLiteral("no-such-drawing")).isNull());
        // With no theme the fallback is our drawing.
        QVERIFY(!Render(images::ThemedIcon(QStringLiteral("presslet-missing"),
                                           QStringLiteral("folder")),
                        16)
                     .isNull());
        for (UINT id : {129u, 134u, 136u, 137u})
            QVERIFY(!images::IconResource(id).isNull());
        QVERIFY(images::IconResource(1).isNull());

        const QPixmap splash = images::SplashImage(1.0);
        // The pixmap's size is in device pixels: at a scale of 2.0 both sides double, 587 to 1174
        // and 288 to 576.
        QCOMPARE(splash.size(), QSize(587, 288));
        QCOMPARE(images::SplashImage(2.0).size(), QSize(1174, 576));
        QVERIFY(HasColourfulPixel(splash.toImage()));
        if (const QString path = ShotPath(QStringLiteral("splash.png")); !path.isEmpty())
            QVERIFY(splash.save(path));
    }

    void titleLabelFontFollowsHeight()
    {
        CStaticEx label;
        label.resize(200, 22);
        // A hidden widget gets its resize event only when it is shown, so the label is shown
        // before its font is asked for.
        label.show();
        // The font is 2 pixels smaller than the label is high: 22 gives 20, and 30 gives 28 below.
        // The second resize checks that the font follows a change of height, with no new text set
        // in between.
        QCOMPARE(label.GetTextFont().pixelSize(), 20);
        QCOMPARE(label.GetTextFont().family(), QStringLiteral("Tahoma"));
        QCOMPARE(label.GetTextFont().weight(), QFont::Bold);
        label.resize(200, 30);
        QCOMPARE(label.GetTextFont().pixelSize(), 28);

        label.SetWindowText(QStringLiteral("Local Printers"));
        const QImage shot = label.grab().toImage();
        const QColor bg = label.palette().color(QPalette::Dark);
        QCOMPARE(shot.pixelColor(0, 0).rgb(), bg.rgb());
        bool bInk = false;
        // Looks for an exact match, which only a solid part of a stroke gives, since smoothed
        // edges are mixed with the background. Both loops stop at the first hit, and the first 100
        // columns are enough as the text starts on the left.
        for (int x = 0; x < 100 && !bInk; ++x)
            for (int y = 0; y < shot.height() && !bInk; ++y)
                bInk = shot.pixelColor(x, y).rgb() == label.TextColor().rgb();
        QVERIFY2(bInk, "the text is drawn in its colour");
        // A disabled label must not have one pure white pixel left, neither from the text nor from
        // an edge, so here the whole picture is checked.
        label.setEnabled(false);
        const QImage greyed = label.grab().toImage();
        for (int x = 0; x < greyed.width(); ++x)
            for (int y = 0; y < greyed.height(); ++y)
                QVERIFY(greyed.pixelColor(x, y).rgb() != QColor(Qt::white).rgb());
    }

    void closeButtonTracksThePointer()
    {
        QWidget strip;
        strip.resize(200, 24);
        CTrackingIconButton button(&strip);
        // The first id is shown while the pointer is away and the second while it is over the
        // button, as the checks on CurrentIconId below expect.
        button.SetIcons(136, 137, 8, 8);
        button.setGeometry(180, 4, 16, 16);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        QCOMPARE(button.CurrentIconId(), 136u);

        // The events are made by hand, so the test does not depend on where the pointer really is.
        // The point (8, 8) in the button is (180 + 8, 4 + 8) = (188, 12) in the strip.
        QEnterEvent enter(QPointF(8, 8), QPointF(188, 12), QPointF(188, 12));
        QApplication::sendEvent(&button, &enter);
        QVERIFY(button.IsHot());
        QCOMPARE(button.CurrentIconId(), 137u);
        const QImage hot = button.grab().toImage();
        // Raised: light top-left, black bottom-right.
        QCOMPARE(hot.pixel(0, 0), button.palette().color(QPalette::Light).rgb());
        QCOMPARE(hot.pixel(hot.width() - 1, hot.height() - 1), QColor(Qt::black).rgb());

        // Pressed: sunken edge.
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(button.IsPressed());
        const QImage pressed = button.grab().toImage();
        QCOMPARE(pressed.pixel(0, 0), QColor(Qt::black).rgb());
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(!button.IsPressed());

        // Leaving repaints the strip under the button.
        int nStripPaints = 0;
        struct PaintCounter : QObject {
            int* n;
            explicit PaintCounter(int* p) : n(p) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    ++*n;
                return false;
            }
        } counter(&nStripPaints);
        // Installed only after the hover and press steps, so paints delivered during those are not
        // counted. The filter returns false, which lets the strip paint as usual.
        strip.installEventFilter(&counter);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        QVERIFY(!button.IsHot());
        QCOMPARE(button.CurrentIconId(), 136u);
        // A repaint that is asked for arrives later through the event loop, so this has to wait
        // for it. The hot state and the icon id above change at once and are checked directly.
        QTRY_VERIFY(nStripPaints > 0);
        const QImage cold = button.grab().toImage();
        QVERIFY(cold.pixel(cold.width() - 1, cold.height() - 1) != QColor(Qt::black).rgb());
    }

    void menuDrawsImagesAndGreysThem()
    {
        CMenuSpawn spawn;
        // A resource that is not there is reported by false, and the same object can still load
        // another one afterwards.
        QVERIFY(!spawn.LoadToolBarResource(1));
        QVERIFY(spawn.LoadToolBarResource(128));
        QCOMPARE(int(spawn.m_imageList.size()), 37);
        QVERIFY(spawn.FindImageIndex(32843) >= 0);
        QCOMPARE(spawn.FindImageIndex(40000), -1);

        QMenu menu;
        QAction* del = menu.addAction(QStringLiteral("&Delete Folder\tDEL"));
        // The action's data carries the command id, which is how RemapMenu pairs an action with
        // its picture. The type matters in that the ids are stored unsigned, as CommandOf returns
        // them. The next action uses the same id, so the two can be compared enabled and greyed.
        del->setData(32843u);
        QAction* greyed = menu.addAction(QStringLiteral("&Remove Printer From Folder"));
        greyed->setData(32843u);
        greyed->setEnabled(false);
        menu.addSeparator();
        QAction* check = menu.addAction(QStringLiteral("&Show Server Names"));
        check->setData(40001u); // no image: a check mark instead
        check->setCheckable(true);
        check->setChecked(true);
        QMenu* sort = menu.addMenu(QStringLiteral("S&ort"));
        sort->addAction(QStringLiteral("By &Name"))->setData(32880u);
        // The ids must be set before this call, since it reads them to give out icons. It also
        // goes into submenus: the action under the sort menu has its icon afterwards.
        spawn.RemapMenu(&menu);
        QVERIFY(!del->icon().isNull());
        QVERIFY(!sort->actions().first()->icon().isNull());
        QCOMPARE(CMenuSpawn::CommandOf(check), 40001u);
        // An action without data has the command 0, so 0 cannot serve as the id of a real command.
        QCOMPARE(CMenuSpawn::CommandOf(menu.menuAction()), 0u);

        // One item drawn by the menu's style, enabled and greyed.
        auto drawItem = [&](QAction* a) {
            QStyleOptionMenuItem opt;
            opt.initFrom(&menu);
            opt.menuItemType = QStyleOptionMenuItem::Normal;
            opt.text = a->text();
            opt.icon = a->icon();
            opt.rect = QRect(0, 0, 240, 22);
            opt.state = a->isEnabled() ? QStyle::State_Enabled : QStyle::State_None;
            QImage img(240, 22, QImage::Format_ARGB32);
            img.fill(Qt::transparent);
            QPainter p(&img);
            menu.style()->drawControl(QStyle::CE_MenuItem, &opt, &p, &menu);
            p.end();
            // Only the first 24 pixels, where the icon stands, are kept. Otherwise the colour of
            // the text or the highlight could decide the checks that follow.
            return img.copy(0, 0, 24, 22);
        };
        QVERIFY2(HasColourfulPixel(drawItem(del)), "the image in colour");
        const QImage embossed = drawItem(greyed);
        QVERIFY2(!HasColourfulPixel(embossed), "the greyed image has no colour left");
        bool bShadow = false;
        for (int y = 0; y < embossed.height(); ++y)
            for (int x = 0; x < embossed.width(); ++x)
                bShadow |= embossed.pixel(x, y) == spawn.m_crButtonShadow.rgb();
        QVERIFY2(bShadow, "the shape is drawn in the shadow colour");

        if (const QString path = ShotPath(QStringLiteral("menu.png")); !path.isEmpty()) {
            menu.setActiveAction(del);
            // popup returns at once, where exec would wait for the user to close the menu and hold
            // up the test.
            menu.popup(QPoint(0, 0));
            QVERIFY(QTest::qWaitForWindowExposed(&menu));
            QVERIFY(menu.grab().save(path));
            menu.hide();
        }
    }

    void splashClosesByItself()
    {
        // This holds only while the splash is switched off, so a test that runs earlier must not
        // leave it on.
        QVERIFY(!CSplashWnd::ShowSplashScreen()); // not enabled
        CSplashWnd::EnableSplashScreen(true);
        QWidget main;
        main.show();
        QVERIFY(CSplashWnd::ShowSplashScreen(&main));
        QVERIFY(!CSplashWnd::ShowSplashScreen(&main)); // one at a time
        // A guarded pointer, because the splash deletes itself: it turns null at that moment,
        // while a plain pointer would be left dangling.
        QPointer<CSplashWnd> splash = CSplashWnd::Current();
        QVERIFY(splash && splash->isVisible());
        QCOMPARE(splash->size(), QSize(587, 288));
        if (const QString path = ShotPath(QStringLiteral("splash_window.png")); !path.isEmpty())
            QVERIFY(splash->grab().save(path));
        // Closing has two steps. Current gives null as soon as the splash is closed, and the
        // object itself may be deleted later from the event loop, so each step has its own wait.
        QTRY_VERIFY_WITH_TIMEOUT(CSplashWnd::Current() == nullptr, 5000);
        QTRY_VERIFY(splash.isNull());
    }

    void splashClosesOnInput_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("key") << 0;
        QTest::newRow("mouse button") << 1;
        QTest::newRow("told by the document") << 2;
    }
    void splashClosesOnInput()
    {
        QFETCH(int, how);
        CSplashWnd::EnableSplashScreen(true);
        QWidget main;
        main.show();
        // Long enough that it cannot close by itself on a loaded machine.
        QVERIFY(CSplashWnd::ShowSplashScreen(&main, 600000));
        // The key and the click go to the main window, not to the splash, which has to notice
        // input meant for another window. The right button is used to show that it need not be the
        // left one.
        if (how == 0)
            QTest::keyClick(&main, Qt::Key_A);
        else if (how == 1)
            QTest::mouseClick(&main, Qt::RightButton);
        else
            CSplashWnd::HideSplashScreen();
        // Checked without running the event loop, so the splash must be given up while the input
        // is handled, not on a later timer.
        QCOMPARE(CSplashWnd::Current(), nullptr);
        // The switch belongs to the class, not to one splash, so it is turned off again for the
        // tests that follow.
        CSplashWnd::EnableSplashScreen(false);
    }

    // The input that closes the splash is not also taken by the window under
    // it: no click, no key, no shortcut. The next input is the window's.
    void splashSwallowsTheInputThatClosesIt_data()
    {
        // What the same input does once the splash has gone: clicks of the
        // button, shortcuts fired, text typed.
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("shortcuts");
        QTest::addColumn<QString>("typed");
        // The three numbers describe the second round only; while the splash shows, the test
        // expects no click, no shortcut and no text from any row. The codes 0, 2 and 3 have their
        // own cases in the switch below, and 4 is taken by its default branch.
        QTest::newRow("click on a button") << 0 << 1 << 0 << QString();
        QTest::newRow("key with a shortcut") << 2 << 0 << 1 << QString();
        QTest::newRow("key typed into a field") << 3 << 0 << 0 << QStringLiteral("x");
        QTest::newRow("held key that repeats") << 4 << 0 << 0 << QStringLiteral("xxx");
    }
    void splashSwallowsTheInputThatClosesIt()
    {
        QFETCH(int, how);
        QFETCH(int, clicks);
        QFETCH(int, shortcuts);
        QFETCH(QString, typed);
        QWidget main;
        auto* button = new QPushButton(QStringLiteral("Act"), &main);
        button->setGeometry(0, 0, 200, 40);
        auto* field = new QLineEdit(&main);
        field->setGeometry(0, 50, 200, 30);
        auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Delete), &main);
        int nClicked = 0;
        int nShortcuts = 0;
        connect(button, &QPushButton::clicked, &main, [&] { ++nClicked; });
        connect(shortcut, &QShortcut::activated, &main, [&] { ++nShortcuts; });
        main.resize(220, 100);
        main.show();
        // Shortcuts and key focus work only in the active window, so the test waits until the
        // window really is active before it goes on.
        QApplication::setActiveWindow(&main);
        QVERIFY(QTest::qWaitForWindowActive(&main));
        field->setFocus();

        // One function for both rounds, so that what is swallowed the first time and what acts the
        // second time are exactly the same events.
        auto input = [&] {
            switch (how) {
            case 0:
                QTest::mouseClick(button, Qt::LeftButton);
                break;
            case 2:
                // The button has the focus: a field would take Delete
                // itself.
                button->setFocus();
                QTest::keyClick(button, Qt::Key_Delete);
                // Gives the focus back to the field, so that the second round starts from the same
                // state as the first.
                field->setFocus();
                break;
            case 3:
                QTest::keyClick(field, Qt::Key_X);
                break;
            default:
                // A held key: one real press, then two pairs of release and press marked as
                // repeats, then the real release. The presses type 1 + 2 = 3 letters, hence the
                // "xxx" in the data. With the splash up the first press closes it, and the repeats
                // that follow must be swallowed as well, or the field would hold "xx".
                QTest::keyPress(field, Qt::Key_X);
                for (int i = 0; i < 2; ++i) {
                    for (QEvent::Type t : {QEvent::KeyRelease, QEvent::KeyPress}) {
                        QKeyEvent repeat(t, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"), true);
                        QApplication::sendEvent(field, &repeat);
                    }
                }
                QTest::keyRelease(field, Qt::Key_X);
                break;
            }
        };
        CSplashWnd::EnableSplashScreen(true);
        QVERIFY(CSplashWnd::ShowSplashScreen(&main, 600000));
        QPointer<CSplashWnd> splash = CSplashWnd::Current();
        // The window keeps the keyboard while the picture shows, as on a
        // desktop, so that its shortcuts could fire.
        QApplication::setActiveWindow(&main);
        QVERIFY(QTest::qWaitForWindowActive(&main));
        input();
        QCOMPARE(CSplashWnd::Current(), nullptr);
        // The object may still be waiting for its deletion here, so hidden counts as closed too.
        QVERIFY(splash.isNull() || !splash->isVisible());
        QCOMPARE(nClicked, 0);
        QCOMPARE(nShortcuts, 0);
        QCOMPARE(field->text(), QString());
        // The second round starts only after the object is gone, so nothing of it can take part in
        // handling that input.
        QTRY_VERIFY(splash.isNull());

        // Once closed, the same input acts as it always does.
        QApplication::setActiveWindow(&main);
        QVERIFY(QTest::qWaitForWindowActive(&main));
        input();
        QCOMPARE(nClicked, clicks);
        QCOMPARE(nShortcuts, shortcuts);
        QCOMPARE(field->text(), typed);
        CSplashWnd::EnableSplashScreen(false);
    }

    void splitterInsertsAndDeletesColumns()
    {
        CSplitterWndEx splitter;
        splitter.resize(600, 300);
        splitter.addWidget(new QWidget);
        splitter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
        // The splitter calls the function with the parent for the new pane and returns the widget
        // it made. The pointer is guarded so that the test can see the pane being deleted further
        // down.
        QPointer<QWidget> left = splitter.InsertColumn(
            0, [](QWidget* parent) { return new QWidget(parent); }, 150);
        QVERIFY(left);
        QCOMPARE(splitter.GetColumnCount(), 2);
        QCOMPARE(splitter.widget(0), left.data());
        QCOMPARE(splitter.GetColumnWidth(0), 150);

        splitter.SetFirstPaneMinimum(100);
        splitter.MoveBar(20);
        // A bar moved to 20 is stopped by the minimum of 100, while 250 lies above the minimum and
        // is taken exactly.
        QVERIFY(splitter.GetColumnWidth(0) >= 100);
        splitter.MoveBar(250);
        QCOMPARE(splitter.GetColumnWidth(0), 250);

        QVERIFY(splitter.DeleteColumn(0));
        QCOMPARE(splitter.GetColumnCount(), 1);
        // Deleting a column destroys its widget before the call returns, so callers must not use
        // the pane afterwards.
        QVERIFY(left.isNull());
        // A column that does not exist gives false and changes nothing. The cast in the next line
        // picks the overload that takes a widget instead of a function, and a null widget is
        // refused.
        QVERIFY(!splitter.DeleteColumn(5));
        QVERIFY(!splitter.InsertColumn(0, static_cast<QWidget*>(nullptr), 10));
    }

    void hyperlinkOpensItsText()
    {
        UrlCatcher catcher;
        // The handler applies to the whole process and to one scheme. It keeps the test from
        // starting a browser and has to be removed again at the end, because catcher is a local
        // object.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        CStaticHyperlink link(QStringLiteral("https://presslet.example.org/"));
        link.resize(link.sizeHint());
        link.show();
        QSignalSpy opened(&link, &CStaticHyperlink::Opened);
        QTest::mouseClick(&link, Qt::RightButton);
        QCOMPARE(catcher.urls.size(), 0);
        QTest::mouseClick(&link, Qt::LeftButton);
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls.first(), QUrl(QStringLiteral("https://presslet.example.org/")));
        QCOMPARE(opened.size(), 1);
        // Opened carries whether the address could be handed over, which is true here as a handler
        // took it. The right click before it sent no signal, so there is exactly one.
        QCOMPARE(opened.first().first().toBool(), true);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

        bool bBlue = false;
        const QImage img = link.grab().toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                bBlue |= img.pixel(x, y) == qRgb(0, 0, 255);
        QVERIFY(bBlue);
    }

    void hyperlinkIsAKeyboardLink_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("opens");
        // Keys and modifiers travel as plain integers and are cast back when the key is sent. The
        // keypad flag comes with the Enter key of the keypad and must not stop the link, whereas
        // Ctrl must.
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
        QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
        QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << 0;
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
    }
    void hyperlinkIsAKeyboardLink()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, opens);
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QWidget dialog;
        auto* before = new QPushButton(QStringLiteral("Before"), &dialog);
        auto* link = new CStaticHyperlink(QStringLiteral("https://presslet.example.org/"), &dialog);
        before->setGeometry(0, 0, 80, 30);
        link->setGeometry(0, 40, link->sizeHint().width(), link->sizeHint().height());
        dialog.resize(300, 80);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        before->setFocus();
        // Tab reaches it, and it shows that it has the keyboard.
        const QImage unfocused = link->grab().toImage();
        // Tab goes through the widgets in the order they were created, so the button must be made
        // before the link.
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(link->hasFocus());
        QVERIFY(link->grab().toImage() != unfocused);
        QTest::keyClick(link, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(catcher.urls.size(), opens);

        // A screen reader sees a link named by its address, which it can
        // press.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(link);
        QVERIFY(iface != nullptr);
        QCOMPARE(iface->role(), QAccessible::Link);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("https://presslet.example.org/"));
        QVERIFY(iface->state().focusable);
        QVERIFY(iface->state().focused);
        QAccessibleActionInterface* actions = iface->actionInterface();
        QVERIFY(actions != nullptr);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        // Counts on from the key's result: a row that opened once now has 2, and one that did not
        // has 1. Pressing through the interface therefore opens the link once in each case.
        QCOMPARE(catcher.urls.size(), opens + 1);
        link->SetWindowText(QStringLiteral("https://example.org/other"));
        // The interface fetched before the change gives the new address, so the name is read from
        // the link each time it is asked for.
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("https://example.org/other"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    // The link and the title strip's text read on every palette: the link
    // in its palette colour where that reads (4.5:1), the title in the
    // palette's light colour where that reads (3:1, the text is large and
    // bold), else in colours that do.
    void paintedTextReadsOnEveryPalette()
    {
        for (const CPaletteCase& c : Palettes()) {
            QWidget parent;
            parent.setPalette(c.palette);
            parent.setAutoFillBackground(true);
            auto* link =
                new CStaticHyperlink(QStringLiteral("https://presslet.example.org/"), &parent);
            link->setGeometry(QRect(QPoint(0, 0), link->sizeHint()));
            auto* title = new CStaticEx(&parent);
            title->SetWindowText(QStringLiteral("Local Printers"));
            title->setGeometry(0, 40, 200, 22);
            parent.resize(300, 70);
            parent.show();
            QVERIFY(QTest::qWaitForWindowExposed(&parent));

            const QColor window = c.palette.color(QPalette::Window);
            const QColor link0 = c.palette.color(QPalette::Link);
            // The link is grabbed through its parent because the colour behind it is the parent's
            // window colour. The title fills its own background with the dark colour, so it is
            // grabbed by itself and measured against that.
            const double linkSeen = MostContrast(parent.grab(link->geometry()).toImage(), window);
            QVERIFY2(linkSeen >= contrast::kNormalText,
                     qPrintable(QStringLiteral("%1: link at %2:1").arg(c.name).arg(linkSeen)));
            // The palette's colour is demanded only where it reads by itself; elsewhere the
            // measured contrast above is the only condition. The title is handled the same way
            // with its lower limit.
            if (contrast::Ratio(link0, window) >= contrast::kNormalText) {
                QVERIFY2(link->LinkColor() == link0, c.name);
            }

            const QColor dark = c.palette.color(QPalette::Dark);
            const QColor light = c.palette.color(QPalette::Light);
            const double titleSeen = MostContrast(title->grab().toImage(), dark);
            QVERIFY2(titleSeen >= contrast::kLargeText,
                     qPrintable(QStringLiteral("%1: title at %2:1").arg(c.name).arg(titleSeen)));
            // White on the pale case's 0xd0 grey does not get here: even the darker 0x9f grey is
            // too light for white at 3:1, as the contrast test below expects.
            if (contrast::Ratio(light, dark) >= contrast::kLargeText) {
                QVERIFY2(title->TextColor() == light, c.name);
            }
            if (const QString path = ShotPath(QStringLiteral("palette-%1.png").arg(c.name));
                !path.isEmpty())
                QVERIFY(parent.grab().save(path));
        }
    }

    void contrastNudgesOnlyWhatDoesNotRead()
    {
        const struct {
            QColor fg, bg;
            double nMin;
            // Whether the colour must come back unchanged. That is so when it already reaches
            // nMin, the limit itself included: black on white has exactly 21:1 and is kept at a
            // limit of 21.
            bool bSame;
        } cases[] = {
            {QColor(0, 0, 255), QColor(0xef, 0xef, 0xef), 4.5, true},
            {QColor(0, 0, 255), QColor(0x35, 0x35, 0x35), 4.5, false},
            {QColor(Qt::white), QColor(0x9f, 0x9f, 0x9f), 3.0, false},
            {QColor(Qt::black), QColor(Qt::white), 21.0, true},
            // Grey on grey: no colour reaches 21:1, black is the most.
            {QColor(0x80, 0x80, 0x80), QColor(0xc0, 0xc0, 0xc0), 21.0, false},
        };
        QCOMPARE(contrast::Ratio(Qt::black, Qt::white), 21.0);
        QCOMPARE(contrast::Ratio(QColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56)), 1.0);
        for (const auto& c : cases) {
            const QColor out = contrast::Readable(c.fg, c.bg, c.nMin);
            QCOMPARE(out == c.fg, c.bSame);
            // Black and white are the two ends of brightness, so the better of them is the most
            // any colour can reach on this background. For the 0xc0 grey that is black at about
            // 11.5:1, so the limit of 21 is lowered to that. The 1e-9 allows for rounding.
            const double best =
                std::max(contrast::Ratio(Qt::black, c.bg), contrast::Ratio(Qt::white, c.bg));
            QVERIFY(contrast::Ratio(out, c.bg) >= std::min(c.nMin, best) - 1e-9);
        }
        // Nudged the least way: a dark blue on dark grey becomes a light
        // blue, still blue.
        const QColor blue = contrast::Readable(QColor(0, 0, 255), QColor(0x35, 0x35, 0x35), 4.5);
        QVERIFY(blue.blue() > blue.red() && blue.blue() > blue.green());
        // The upper limit catches a jump to the extreme: white on this grey would read at about
        // 12:1, twice what is allowed here.
        QVERIFY(contrast::Ratio(blue, QColor(0x35, 0x35, 0x35)) < 6.0);
    }

    // The painted controls are described to screen readers.
    void paintedControlsHaveRolesAndNames()
    {
        QWidget strip;
        strip.resize(200, 24);
        auto* title = new CStaticEx(&strip);
        title->SetWindowText(QStringLiteral("Office"));
        auto* close = new CTrackingIconButton(&strip);
        close->SetIcons(136, 137, 8, 8);
        // This button has no text, so its accessible name is taken from the tool tip. The other
        // one has a text, and its name leaves out the & that marks the shortcut letter.
        close->setToolTip(QStringLiteral("Close"));
        close->setGeometry(180, 4, 16, 16);
        int nClicks = 0;
        connect(close, &QAbstractButton::clicked, &strip, [&] { ++nClicks; });
        auto* labelled = new CTrackingIconButton(&strip);
        labelled->setText(QStringLiteral("&Pause"));
        strip.show();

        const struct {
            QWidget* w;
            QAccessible::Role role;
            QString name;
        } cases[] = {
            {title, QAccessible::StaticText, QStringLiteral("Office")},
            {close, QAccessible::Button, QStringLiteral("Close")},
            {labelled, QAccessible::Button, QStringLiteral("Pause")},
        };
        for (const auto& c : cases) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(c.w);
            QVERIFY(iface != nullptr);
            QCOMPARE(iface->role(), c.role);
            QCOMPARE(iface->text(QAccessible::Name), c.name);
        }
        title->SetWindowText(QStringLiteral("Local Printers"));
        QCOMPARE(QAccessible::queryAccessibleInterface(title)->text(QAccessible::Name),
                 QStringLiteral("Local Printers"));
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(close);
        QVERIFY(button->actionInterface() != nullptr);
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(nClicks, 1);
        // A press through the interface is held to the same rule as a mouse click: a disabled
        // button ignores it, so the count stays at 1.
        close->setEnabled(false);
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(nClicks, 1);

        CSplashWnd::EnableSplashScreen(true);
        QVERIFY(CSplashWnd::ShowSplashScreen(&strip, 600000));
        // Asked for while the splash is showing, as the interface goes with the widget. The time
        // of 600000 ms keeps it from closing during the checks.
        QAccessibleInterface* splash = QAccessible::queryAccessibleInterface(CSplashWnd::Current());
        QVERIFY(splash != nullptr);
        QCOMPARE(splash->role(), QAccessible::Window);
        QCOMPARE(splash->text(QAccessible::Name), QStringLiteral("Presslet"));
        QVERIFY(!splash->text(QAccessible::Description).isEmpty());
        CSplashWnd::HideSplashScreen();
        CSplashWnd::EnableSplashScreen(false);
    }

    void listControlSelectsRows()
    {
        CListCtrlEx list;
        QCOMPARE(list.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list.selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(list.verticalHeader()->isHidden());
        QVERIFY(list.header()->sectionsMovable());
        QVERIFY(list.GetSelectedRows().isEmpty());

        QStandardItemModel model(5, 3);
        const QIcon icon = images::JobImage(images::IMG_JOB);
        // The model takes over the items. Only the first column gets any, so the clicks below land
        // on empty cells, which must select their row all the same.
        for (int r = 0; r < 5; ++r)
            model.setItem(r, 0, new QStandardItem(icon, QStringLiteral("row %1").arg(r)));
        list.setModel(&model);
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        // Every row one height, tall enough for a small icon and a line.
        const int h = list.visualRect(model.index(0, 0)).height();
        QVERIFY(h >= list.style()->pixelMetric(QStyle::PM_SmallIconSize));
        QVERIFY(h >= list.fontMetrics().height());
        // The rows follow each other without gaps from the top of the viewport, so row r starts at
        // r * h. This holds as long as the list is not scrolled.
        for (int r = 1; r < 5; ++r)
            QCOMPARE(list.visualRect(model.index(r, 0)).top(), r * h);

        // A click selects the whole row; a control-click adds one.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualRect(model.index(3, 1)).center());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list.visualRect(model.index(1, 2)).center());
        // The rows come back in ascending order, although 3 was clicked before 1. Two rows of
        // three columns make the 6 selected indexes.
        QCOMPARE(list.GetSelectedRows(), (QList<int>{1, 3}));
        QCOMPARE(list.selectionModel()->selectedIndexes().size(), 6);

        // A row inserted above moves the selection and the rows below by one.
        model.insertRow(0);
        QCOMPARE(list.GetSelectedRows(), (QList<int>{2, 4}));
        QCOMPARE(list.visualRect(model.index(5, 0)).top(), 5 * h);

        // A column dragged elsewhere keeps its cells under its heading.
        list.header()->moveSection(0, 2);
        // Moving the first section to the third place gives the order 1, 2, 0. Column 2 is then in
        // the middle, left of column 0, which is what the next check compares. The model's own
        // column numbers do not change.
        QCOMPARE(list.header()->logicalIndex(2), 0);
        QVERIFY(list.visualRect(model.index(1, 0)).left() >
                list.visualRect(model.index(1, 2)).left());
    }

    void printerNamesKeepTheirQueueNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("room"); // a text as wide as the room
        QTest::addColumn<QString>("starts");
        QTest::addColumn<QString>("ends");
        // The queue name is the part after the last backslash, here q10-5, and the part before it
        // names the server. When room is short, the server part is cut first.
        const QString cups = QStringLiteral("\\\\127.0.0.1:631\\q10-5");
        QTest::newRow("fits") << cups << cups << cups << cups;
        QTest::newRow("server part cut")
            << cups << QStringLiteral("\\\\127.0.\u2026\\q10-5") << QStringLiteral("\\\\1")
            << QStringLiteral("\u2026\\q10-5");
        // The room is just as wide as the queue name, which leaves nothing for the ellipsis beside
        // it. The row therefore asks for no particular start or end, only that the result fits and
        // shows a cut.
        QTest::newRow("queue name too wide")
            << cups << QStringLiteral("q10-5") << QString() << QString();
        // Without a backslash there is no queue part to protect, and the text is cut somewhere
        // inside so that its first and last letters stay.
        QTest::newRow("no server part")
            << QStringLiteral("Marketing colour laser") << QStringLiteral("Marketing")
            << QStringLiteral("M") << QStringLiteral("r");
        // Nothing follows the last backslash here, so there is no queue name to keep; the result
        // still has to fit and to show that it was cut.
        QTest::newRow("a trailing backslash")
            << QStringLiteral("\\\\server-with-long-name\\") << QStringLiteral("\\\\server")
            << QStringLiteral("\\") << QStringLiteral("\\");
    }

    void printerNamesKeepTheirQueueNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, room);
        QFETCH(QString, starts);
        QFETCH(QString, ends);
        const QFontMetrics fm(QApplication::font());
        // The width is measured from a text instead of written as a number, so the rows hold with
        // whatever font the machine has. The same metrics are passed to the function under test.
        const int nWidth = fm.horizontalAdvance(room);
        const QString cut = columnfit::ElidePrinterName(name, fm, nWidth);
        QVERIFY2(fm.horizontalAdvance(cut) <= nWidth, qPrintable(cut));
        QVERIFY2(cut.startsWith(starts), qPrintable(cut));
        QVERIFY2(cut.endsWith(ends), qPrintable(cut));
        // Works in both directions: a name that fits comes back untouched, and one that does not
        // must differ.
        QCOMPARE(cut == name, fm.horizontalAdvance(name) <= nWidth);
        if (cut != name)
            QVERIFY2(cut.contains(QChar(0x2026)), qPrintable(cut));
    }

    void columnWidthsAtTheirDefaultsAreFitted()
    {
        // default, need, stored -> shown; and what a width shown is stored as
        struct {
            int nDefault, nNeed, nStored, nShown;
        } cases[] = {
            {150, 182, 150, 182}, // unset: fitted
            {150, 120, 150, 150}, // the default is wide enough already
            {150, 182, 222, 222}, // the user's width
            {0, 90, 0, 0},        // hidden stays hidden
            {0, 90, 80, 80},      // a hidden column the user widened
        };
        for (const auto& c : cases) {
            const int nFitted = columnfit::Fitted(c.nDefault, c.nNeed);
            // A stored width equal to the default means the user chose none, so the fitted width
            // is shown in its place; any other stored width is shown as it is.
            QCOMPARE(columnfit::Shown(c.nStored, c.nDefault, nFitted), c.nShown);
            // The way back: 182 shown for a default of 150 and a need of 182 is stored as 150
            // again, so a fitted width is not mistaken for the user's choice and can be fitted
            // anew. The user's 222 is stored as 222.
            QCOMPARE(columnfit::Stored(c.nShown, c.nDefault, nFitted), c.nStored);
        }
    }

    void listControlRepaintsOnlyWhenRowsOnScreenMove()
    {
        std::vector<int> rows;
        // The numbers are multiples of 10, so the rows added later, 5001 to 5004, cannot be taken
        // for any of them when the model looks up its indexes.
        for (int i = 0; i < 200; ++i)
            rows.push_back(i * 10);
        CRelayoutModel model(rows);
        CListCtrlEx list;
        list.setModel(&model);
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        CPaintCounter paints;
        list.viewport()->installEventFilter(&paints);
        // Handling one event can post another, such as a delayed layout that then asks for a
        // repaint, so the queue is run several times. The first call clears what showing the list
        // left behind.
        auto settle = [] {
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        };
        settle();

        const struct {
            const char* what;
            std::function<void(std::vector<int>&)> change;
            bool bRepaint;
        } cases[] = {
            {"rows added and removed below the screen",
             [](std::vector<int>& v) {
                 // One row goes and three come, so the list grows by 2. All of it happens at row
                 // 100 or later, far below what a list 200 pixels high can show.
                 v.erase(v.begin() + 150);
                 v.insert(v.begin() + 100, 5001);
                 v.push_back(5002);
                 v.push_back(5003);
             },
             false},
            {"a row added above the first on screen",
             [](std::vector<int>& v) { v.insert(v.begin(), 5004); }, true},
            {"a row on screen removed", [](std::vector<int>& v) { v.erase(v.begin() + 2); }, true},
            {"two rows on screen swapped", [](std::vector<int>& v) { std::swap(v[1], v[3]); },
             true},
        };
        for (const auto& c : cases) {
            const int nRows = static_cast<int>(rows.size());
            // The changes add up: each case starts from the rows the one before it left, so their
            // order matters.
            c.change(rows);
            // Read after rows has changed but before the model is told, so this is still the old
            // maximum.
            const int nMax = list.verticalScrollBar()->maximum();
            paints.n = 0;
            model.Relayout(rows);
            settle();
            QVERIFY2((paints.n > 0) == c.bRepaint, c.what);
            // The scroll bar follows the row count either way.
            QCOMPARE(list.verticalScrollBar()->maximum() - nMax,
                     static_cast<int>(rows.size()) - nRows);
            // The list stays at its top, so the first line shows whatever row is now first, such
            // as 5004 after the second case. This also shows that the cases without a repaint did
            // not leave the view on a wrong row.
            QCOMPARE(list.indexAt(QPoint(5, 2)).data().toInt(), rows.front());
        }
    }
};

// Creates the QApplication that the widgets, palettes and fonts above need, then runs the slots.
// The include after it brings in the generated code for the classes marked Q_OBJECT in this
// source, which would not link without it.
QTEST_MAIN(ControlsTest)
#include "ControlsTest.moc"
