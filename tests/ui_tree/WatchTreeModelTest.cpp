// SPDX-License-Identifier: Apache-2.0
// The tree's rules on printer objects made by hand: images, texts, colours
// and the comparison, with no spooler behind them.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

#include "core/Printer.h"
#include "settings/UISettings.h"
#include "ui/tree/WatchTreeModel.h"

namespace {

// A printer that looks opened, with the given level-2 fields.
std::unique_ptr<CPrinter> Make(const std::string& name, DWORD dwAttr, DWORD dwStatus,
                               DWORD cJobs = 0, bool bValid = true)
{
    // The pointers put into info lead to the name and to a string local to this function, yet
    // TextsOfEveryKindOfRow still reads the comment after Make has returned. The printer must
    // therefore not depend on them once InitFrom is done.
    auto p = std::make_unique<CPrinter>(name, FALSE);
    PRINTER_INFO_2 info{};
    std::string comment = "comment of " + name;
    info.pPrinterName = const_cast<char*>(name.c_str());
    info.pComment = comment.data();
    info.Attributes = dwAttr;
    info.Status = dwStatus;
    info.cJobs = cJobs;
    p->InitFrom(info);
    // The printer is never opened here, so its validity is set by hand. One that is not valid
    // keeps its cJobs and status, which lets the tests show that the tree leaves them out.
    p->m_hrStatus = bValid ? S_OK : E_FAIL;
    return p;
}

constexpr DWORD LOCAL = PRINTER_ATTRIBUTE_LOCAL;
constexpr DWORD NET = PRINTER_ATTRIBUTE_NETWORK;

} // namespace

TEST(WatchTreeRules, ImageIndexFollowsAttributesAndStatusClass)
{
    // The expected numbers add up from parts. A local printer starts at 0, with 1 for the default,
    // 2 for shared, 4 for paused and 8 for an error: shared, default and out of paper is 2 + 1 + 8
    // = 11. A network printer starts at 12, or at 18 when set to work offline, with 1 for the
    // default, 2 for paused and 4 for an error: 18 + 1 + 2 = 21.
    struct Case {
        DWORD dwAttr, dwStatus;
        BOOL bJobError;
        bool bValid;
        int nImage;
    } cases[] = {
        {LOCAL, 0, FALSE, true, 0},
        {LOCAL, 0x3, FALSE, true, 0}, // paused and error together: normal
        {LOCAL | PRINTER_ATTRIBUTE_DEFAULT, 0, FALSE, true, 1},
        {LOCAL | PRINTER_ATTRIBUTE_SHARED, 0, FALSE, true, 2},
        {LOCAL, PRINTER_STATUS_PAUSED, FALSE, true, 4},
        {LOCAL | PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_DEFAULT, PRINTER_STATUS_PAPER_OUT,
         FALSE, true, 11},
        {LOCAL, PRINTER_STATUS_DOOR_OPEN, FALSE, true, 8},
        {LOCAL, PRINTER_STATUS_PAUSED, TRUE, true, 8}, // a job in error wins
        {LOCAL, PRINTER_STATUS_PROCESSING, FALSE, true, 0},
        {NET, 0, FALSE, true, 12},
        {NET | PRINTER_ATTRIBUTE_DEFAULT, PRINTER_STATUS_PAUSED, FALSE, true, 15},
        {NET, PRINTER_STATUS_OFFLINE, FALSE, true, 16},
        {NET | PRINTER_ATTRIBUTE_WORK_OFFLINE | PRINTER_ATTRIBUTE_DEFAULT, PRINTER_STATUS_PAUSED,
         FALSE, true, 21},
        {NET | PRINTER_ATTRIBUTE_WORK_OFFLINE, PRINTER_STATUS_TONER_LOW, FALSE, true, 22},
        {0, PRINTER_STATUS_PAUSED, FALSE, true, 0}, // neither local nor network
        {LOCAL, 0, FALSE, false, 18},               // not valid
    };
    for (const Case& c : cases) {
        auto p = Make("P", c.dwAttr, c.dwStatus);
        p->m_bJobError = c.bJobError;
        p->m_hrStatus = c.bValid ? S_OK : E_FAIL;
        EXPECT_EQ(CWatchTreeModel::PrinterImageIndex(p.get()), c.nImage)
            << std::hex << c.dwAttr << " " << c.dwStatus;
    }
    EXPECT_EQ(CWatchTreeModel::PrinterImageIndex(nullptr), 18);
    // A server name alone makes it a network printer.
    auto remote = Make("\\\\SRV\\Q", 0, 0);
    std::string server = "\\\\SRV";
    // The attributes stay 0, which gave image 0 in the table, so 12 comes out although the network
    // attribute is not set.
    PRINTER_INFO_2 info = remote->m_pi2;
    info.pServerName = server.data();
    remote->InitFrom(info);
    EXPECT_EQ(CWatchTreeModel::PrinterImageIndex(remote.get()), 12);
}

class WatchTreeModelTest : public ::testing::Test
{
protected:
    // The colours are COLORREF values, 0x00BBGGRR: red, blue and green in turn, so a test can tell
    // which rule coloured a row. The model gets the address of the settings, and a threshold
    // changed later takes effect without another call.
    void SetUp() override
    {
        model.SetSettings(&settings);
        settings.crPrinterError = 0x000000FF;
        settings.crPrinterDocMax = 0x00FF0000;
        settings.crFolderDocMax = 0x0000FF00;
        settings.nPrinterDocMax = 25;
        settings.nFolderDocMax = 4;
    }
    // Goes through data() as a view would. This is not a pure read: asking for column 2 of a
    // folder also stores its total in nFolderDocs.
    std::string Text(HWATCHITEM h, int col)
    {
        return model.data(model.IndexOf(h, col)).toString().toStdString();
    }
    QColor Colour(HWATCHITEM h)
    {
        const QVariant v = model.data(model.IndexOf(h), Qt::ForegroundRole);
        return v.isValid() ? v.value<QBrush>().color() : QColor();
    }
    std::vector<std::string> Order(HWATCHITEM f)
    {
        std::vector<std::string> v;
        for (auto& c : f->m_children)
            v.push_back(c->m_data.pPrinter->m_sName);
        return v;
    }

    // Its own store: these settings are never loaded from nor saved to
    // anything that matters here.
    CTolvUISettings settings;
    // Declared after settings and before tester, so that destruction, which runs in reverse, ends
    // the tester first and the settings last.
    CWatchTreeModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(WatchTreeModelTest, TextsOfEveryKindOfRow)
{
    auto laser = Make("\\\\SRV1\\Laser", NET, PRINTER_STATUS_PAUSED, 7);
    auto plain = Make("Laser", LOCAL, 0, 2);
    auto dead = Make("\\\\DOWN\\X", NET, 0, 9, false);
    HWATCHITEM f = model.InsertFolder("Office");
    HWATCHITEM a = model.InsertPrinter(f, laser.get());
    HWATCHITEM b = model.InsertPrinter(f, plain.get());
    HWATCHITEM c = model.InsertPrinter(f, dead.get());

    EXPECT_EQ(Text(model.GetRoot(), 0), "RavedOduvuvi");
    for (int col = 1; col < 5; ++col)
        EXPECT_EQ(Text(model.GetRoot(), col), "");
    EXPECT_EQ(Text(f, 0), "Office");
    EXPECT_EQ(Text(f, 1), "");
    // 7 + 2 + 0 = 9; with the 9 jobs of the dead printer it would be 18.
    EXPECT_EQ(Text(f, 2), "9"); // the one that is not valid counts 0
    EXPECT_EQ(f->m_data.nFolderDocs, 9u);
    EXPECT_EQ(Text(a, 0), "\\\\SRV1\\Laser");
    EXPECT_EQ(Text(a, 1), "Paused");
    EXPECT_EQ(Text(a, 2), "7");
    EXPECT_EQ(Text(a, 3), "comment of \\\\SRV1\\Laser");
    EXPECT_EQ(Text(a, 4), "");
    EXPECT_EQ(Text(c, 1), "<Unable to connect>");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Printer"));
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral(""));

    // Without server names: the part after the last backslash; a bare name
    // stays whole. Every row is redrawn.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.SetShowServerName(false);
    // One dataChanged range lies under a single parent, so redrawing the folder and the printers
    // below it takes at least two signals.
    EXPECT_GE(changed.size(), 2);
    EXPECT_EQ(Text(a, 0), "Laser");
    EXPECT_EQ(Text(b, 0), "Laser");
    model.SetShowServerName(true);
    EXPECT_EQ(Text(a, 0), "\\\\SRV1\\Laser");

    EXPECT_FALSE(model.flags(model.IndexOf(model.GetRoot())) & Qt::ItemIsSelectable);
    EXPECT_TRUE(model.flags(model.IndexOf(f)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.IndexOf(a)) & Qt::ItemIsEditable);
}

TEST_F(WatchTreeModelTest, ColoursFollowTheThresholdsAndErrors)
{
    auto atMax = Make("AtMax", LOCAL, 0, 25);
    auto over = Make("Over", LOCAL, 0, 26);
    // Err and Dead are both above the limit of 25 as well. Red for Err shows that an error goes
    // before the count, and no colour for Dead shows that a printer that is not valid is exempt
    // from both.
    auto error = Make("Err", LOCAL, PRINTER_STATUS_PAPER_JAM, 30);
    auto dead = Make("Dead", LOCAL, PRINTER_STATUS_PAPER_JAM, 30, false);
    HWATCHITEM f = model.InsertFolder("F");
    HWATCHITEM hAtMax = model.InsertPrinter(f, atMax.get());
    HWATCHITEM hOver = model.InsertPrinter(f, over.get());
    HWATCHITEM hError = model.InsertPrinter(f, error.get());
    HWATCHITEM hDead = model.InsertPrinter(f, dead.get());

    EXPECT_FALSE(Colour(hAtMax).isValid());
    EXPECT_EQ(Colour(hOver), QColor(0, 0, 255)); // 0x00FF0000 is blue
    EXPECT_EQ(Colour(hError), QColor(255, 0, 0));
    EXPECT_FALSE(Colour(hDead).isValid());
    EXPECT_FALSE(Colour(model.GetRoot()).isValid());

    // A negative threshold never colours (compared unsigned).
    settings.nPrinterDocMax = -1;
    // Taken as unsigned, -1 is 4294967295 and 26 stays below it; a signed comparison would colour
    // the row.
    EXPECT_FALSE(Colour(hOver).isValid());
}

TEST_F(WatchTreeModelTest, FolderColourOnlyAfterItsTotalWasDrawn)
{
    auto p = Make("P", LOCAL, 0, 1);
    HWATCHITEM f = model.InsertFolder("F");
    model.InsertPrinter(f, p.get());
    EXPECT_EQ(Text(f, 2), "1");
    EXPECT_FALSE(Colour(f).isValid());

    PRINTER_INFO_2 info = p->m_pi2;
    info.cJobs = 5; // over the folder threshold of 4
    p->InitFrom(info);
    EXPECT_FALSE(Colour(f).isValid()) << "the stored total is still the old one";

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Only this call brings the stored total from 1 to 5, so a colour asked for before it is out
    // of date. The redraw awaited below has to come through the event loop and not from inside
    // data(), because wait() returns true only for a signal that arrives while it runs.
    EXPECT_EQ(Text(f, 2), "5");
    EXPECT_EQ(Colour(f), QColor(0, 255, 0));
    // The whole row is drawn once more so that its cells agree.
    EXPECT_TRUE(changed.wait(1000));
    EXPECT_EQ(changed.first().at(0).toModelIndex(), model.IndexOf(f, 0));
}

TEST_F(WatchTreeModelTest, SortsAreStableAndInByteOrder)
{
    auto zeta = Make("Zeta", LOCAL, 0, 1);
    auto alpha = Make("alpha", LOCAL, 0, 5);
    auto beta = Make("Beta", LOCAL, PRINTER_STATUS_PAUSED, 5);
    auto jam = Make("Jam", LOCAL, PRINTER_STATUS_PAPER_JAM, 0);
    auto dead = Make("Dead", LOCAL, 0, 50, false);
    HWATCHITEM f = model.InsertFolder("F");
    // A second folder with two of the same printers shows that a sort given nullptr reaches the
    // children of both folders.
    HWATCHITEM g = model.InsertFolder("G");
    for (CPrinter* p : {alpha.get(), zeta.get(), beta.get(), jam.get(), dead.get()})
        model.InsertPrinter(f, p);
    model.InsertPrinter(g, alpha.get());
    model.InsertPrinter(g, zeta.get());

    // Views keep their selection and open rows by persistent indexes, so a sort has to carry them
    // along: alpha starts in row 0 and must be found in row 4.
    QPersistentModelIndex keep = model.IndexOf(f->m_children[0].get()); // alpha
    model.SortChildren(nullptr, SORT_BY_NAME);
    using V = std::vector<std::string>;
    EXPECT_EQ(Order(f), (V{"Beta", "Dead", "Jam", "Zeta", "alpha"}));
    EXPECT_EQ(Order(g), (V{"Zeta", "alpha"}));
    EXPECT_EQ(model.GetRoot()->m_children[0].get(), f) << "folders never move";
    EXPECT_EQ(CWatchTreeModel::ItemOf(keep)->m_data.pPrinter, alpha.get());
    EXPECT_EQ(keep.row(), 4);

    // Documents: larger first; equal counts keep their order; the printer
    // that is not valid counts 0.
    model.SortChildren(nullptr, SORT_BY_DOCUMENTS);
    // The sort starts from the order by name, so Beta stays ahead of alpha at 5 each, and Dead
    // ahead of Jam at 0. With its own 50 jobs Dead would come first.
    EXPECT_EQ(Order(f), (V{"Beta", "alpha", "Zeta", "Dead", "Jam"}));

    // Status: a job in error first, then the texts in descending byte order.
    zeta->m_bJobError = TRUE;
    model.SortChildren(f, SORT_BY_STATUS);
    // Zeta leads through its flag alone, its own status being 0. Beta's "Paused" stands before
    // Dead's "<Unable to connect>" because P is 0x50 and < is 0x3C.
    EXPECT_EQ(Order(f), (V{"Zeta", "Beta", "Jam", "Dead", "alpha"}));
    EXPECT_EQ(CWatchTreeModel::Compare(*f->m_children[1], *f->m_children[1], SORT_BY_STATUS), 0);
    // Two folders compare equal, so a stable sort leaves them in the order they were inserted.
    EXPECT_EQ(CWatchTreeModel::Compare(*f, *g, SORT_BY_NAME), 0);
}

TEST_F(WatchTreeModelTest, DeletedItemsAreForgotten)
{
    auto p = Make("P", LOCAL, 0);
    HWATCHITEM f = model.InsertFolder("F");
    HWATCHITEM h = model.InsertPrinter(f, p.get());
    EXPECT_TRUE(model.IsItem(h));
    model.DeleteItem(f);
    EXPECT_FALSE(model.IsItem(f));
    EXPECT_FALSE(model.IsItem(h));
    // f and h no longer point to live items. They may still be handed over as plain addresses to
    // be looked up, but must not be followed.
    EXPECT_EQ(model.InsertPrinter(f, p.get()), nullptr);
    model.DeleteItem(model.GetRoot()); // the root stays
    EXPECT_TRUE(model.IsItem(model.GetRoot()));
    model.Reset();
    EXPECT_EQ(model.rowCount(model.IndexOf(model.GetRoot())), 0);
}
