// SPDX-License-Identifier: Apache-2.0
// The folder tree over a document on the demo network.
#include <QDir>
#include <QHeaderView>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <set>

#include "app/FilterChangedHint.h"
#include "tests/notify/LogCapture.h"
#include "tests/support/ToolTipProbe.h"
#include "tests/ui_tree/TreeTestSupport.h"

using namespace treetest;

namespace {

// The items whose rows the model asked the tree to redraw.
std::set<HWATCHITEM> Redrawn(const QSignalSpy& spy)
{
    // Takes the first index of each signal, so only the top row of a wider range would count. The
    // spy holds plain indexes, which go stale when rows move or are removed, so it has to be read
    // before that.
    std::set<HWATCHITEM> items;
    for (const QList<QVariant>& args : spy)
        items.insert(CWatchTreeModel::ItemOf(args.at(0).toModelIndex()));
    return items;
}

std::string ShotDir()
{
    return qEnvironmentVariable("PRESSLET_SCREENSHOT").toStdString();
}

} // namespace

TEST_F(TreeFixture, FillsFromTheWorkspace)
{
    OpenWorkspace();
    ASSERT_NE(Folder("Office"), nullptr);
    EXPECT_EQ(view->GetModel().GetRoot()->m_children.size(), 3u);
    // Sorted by name at start-up: byte order, so Zeta before alpha.
    EXPECT_EQ(Order("Office"),
              (std::vector<std::string>{"A", "Beta", "Zeta", "\\\\SRV1\\P1", "alpha"}));
    EXPECT_EQ(Cell(Folder("Office"), 2), "5");
    EXPECT_EQ(Cell(Item("Office", "alpha"), 1), "Paused");

    auto image = [&](const std::string& f, const std::string& p) {
        return CWatchTreeModel::PrinterImageIndex(Item(f, p)->m_data.pPrinter);
    };
    EXPECT_EQ(image("Office", "A"), 0);
    EXPECT_EQ(image("Office", "Zeta"), 3); // shared and the default
    EXPECT_EQ(image("Office", "alpha"), 4);
    EXPECT_EQ(image("Office", "Beta"), 8);
    EXPECT_EQ(image("Office", "\\\\SRV1\\P1"), 12);
    // 12 for a network printer plus 2 for paused.
    EXPECT_EQ(image("Lab", "\\\\SRV1\\P2"), 14);
    EXPECT_EQ(image("Lab", "\\\\SRV1\\Laser"), 16);

    // The server that does not answer: image 18, no colour, counts 0.
    HWATCHITEM x = Item("Lab", "\\\\DOWN\\X");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(image("Lab", "\\\\DOWN\\X"), 18);
    EXPECT_FALSE(view->GetModel().TextColor(x).isValid());
    EXPECT_EQ(Cell(Folder("Lab"), 2), "2");

    // The root is open, folders are open, and the load time was taken.
    auto& tree = view->GetTreeCtrl();
    EXPECT_TRUE(tree.isExpanded(view->GetModel().IndexOf(view->GetModel().GetRoot())));
    EXPECT_FALSE(view->IsFolderCollapsed("Office"));
    EXPECT_TRUE(view->IsFolderCollapsed("No Such Folder"));
    // The value is unsigned, so a negative time would wrap to a huge one and fail the limit of a
    // minute.
    EXPECT_LT(view->m_dwLoadTime, 60000u);
    EXPECT_FALSE(doc->IsModified()) << "filling the tree changes nothing in the workspace";
    EXPECT_EQ(tree.header()->sectionSize(4), 0);
    EXPECT_EQ(tree.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Printer"));

    tree.collapse(view->GetModel().IndexOf(Folder("Lab")));
    EXPECT_TRUE(view->IsFolderCollapsed("Lab"));
    EXPECT_TRUE(doc->IsModified()) << "the user's collapsing is part of the workspace";
}

TEST_F(TreeFixture, APrinterInTwoFoldersIsRedrawnAndRemovedInBoth)
{
    OpenWorkspace();
    HWATCHITEM office = Item("Office", "\\\\SRV1\\P1");
    HWATCHITEM floor = Item("Floor 2", "\\\\SRV1\\P1");
    ASSERT_TRUE(office && floor);
    EXPECT_EQ(office->m_data.pPrinter, floor->m_data.pPrinter);

    QSignalSpy changed(&view->GetModel(), &QAbstractItemModel::dataChanged);
    // The second argument holds the status bits to set and the third those to clear; 0 means
    // success. The change comes back to the view as a notification, so the test waits for the
    // redraws instead of checking at once.
    ASSERT_EQ(net->SetPrinterStatus("\\\\SRV1\\P1", PRINTER_STATUS_PAPER_OUT, 0), 0u);
    ASSERT_TRUE(doctest::WaitFor([&] {
        const auto items = Redrawn(changed);
        return items.count(office) && items.count(floor);
    }));
    // There is no further waiting here: the folder rows, which show totals of their printers, have
    // to be redrawn by the time both printer rows are.
    const auto items = Redrawn(changed);
    EXPECT_TRUE(items.count(Folder("Office")));
    EXPECT_TRUE(items.count(Folder("Floor 2")));
    EXPECT_FALSE(items.count(Item("Office", "A"))) << "only the changed printer's rows";
    EXPECT_EQ(Cell(office, 1), Cell(floor, 1));
    EXPECT_NE(Cell(office, 1).find("Paper out"), std::string::npos) << Cell(office, 1);
    EXPECT_EQ(view->GetModel().TextColor(office), QColor(255, 0, 0));

    // Gone from its server: both items go, and the filter is set again.
    view->SelectItemByName("Office", TRUE);
    auto* hint = new CFilterChangedHint;
    // The test puts no group into the hint, and the printer goes from both folders that hold it.
    hint->nKind = CFilterChangedHint::KIND_PRINTER;
    hint->nAction = CFilterChangedHint::ACTION_DELETED;
    hint->sPrinter = "\\\\SRV1\\P1";
    view->OnUpdate(nullptr, HINT_FOLDER_CHANGE, hint); // the view deletes it
    EXPECT_EQ(Item("Office", "\\\\SRV1\\P1"), nullptr);
    EXPECT_EQ(Item("Floor 2", "\\\\SRV1\\P1"), nullptr);
    EXPECT_EQ(Order("Floor 2"), (std::vector<std::string>{"Gamma"}));
    // office points to a deleted item by now; only its address is looked up.
    EXPECT_FALSE(view->GetModel().IsItem(office));
    BOOL bIsGroup = FALSE;
    EXPECT_EQ(doc->GetCurrentFilter(&bIsGroup), "Office");
}

TEST_F(TreeFixture, RowsOutOfViewAreNotRedrawn)
{
    OpenWorkspace();
    view->resize(520, 60); // a row or two
    QCoreApplication::processEvents();
    view->GetTreeCtrl().scrollToTop();
    HWATCHITEM p2 = Item("Lab", "\\\\SRV1\\P2");
    ASSERT_FALSE(view->GetTreeCtrl().IsRowInView(view->GetModel().IndexOf(p2)));
    QSignalSpy changed(&view->GetModel(), &QAbstractItemModel::dataChanged);
    auto& queue = doc->m_printerQueue;
    queue.Push(CObjectChange<CPrinter>(p2->m_data.pPrinter, CHANGE_MODIFIED, 0, 0));
    view->OnUpdate(nullptr, HINT_PRINTER_QUEUE, &queue);
    // A change to a row out of view is used up all the same; left in the queue, it would be
    // handled again with the next hint.
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(Redrawn(changed).count(p2), 0u);

    view->GetTreeCtrl().scrollTo(view->GetModel().IndexOf(p2));
    queue.Push(CObjectChange<CPrinter>(p2->m_data.pPrinter, CHANGE_MODIFIED, 0, 0));
    view->OnUpdate(nullptr, HINT_PRINTER_QUEUE, &queue);
    // The spy was not cleared, so this 1 comes from the second change alone, the first having left
    // the count at 0.
    EXPECT_EQ(Redrawn(changed).count(p2), 1u);
}

TEST_F(TreeFixture, SortNoneKeepsTheOrderUntilARebuild)
{
    OpenWorkspace();
    view->SortPrinters(SORT_BY_DOCUMENTS, nullptr);
    const std::vector<std::string> byDocs = {"Beta", "\\\\SRV1\\P1", "alpha", "A", "Zeta"};
    EXPECT_EQ(Order("Office"), byDocs);
    view->SortPrinters(SORT_NONE, nullptr);
    EXPECT_EQ(view->eSortCriteria, DWORD(SORT_NONE));
    EXPECT_EQ(Order("Office"), byDocs);
    // SORT_CURRENT stands for whichever criterion is stored; storing it in turn would lose that
    // one.
    view->SortPrinters(SORT_CURRENT, nullptr);
    EXPECT_EQ(view->eSortCriteria, DWORD(SORT_NONE)) << "SORT_CURRENT is never stored";
    view->OnUpdate(nullptr, HINT_REBUILD_TREE, nullptr);
    // In byte order the backslash, 0x5C, falls between Z, 0x5A, and a, 0x61, which puts the
    // server's printer between Zeta and alpha. With SORT_NONE stored, a rebuild gives the order by
    // name.
    EXPECT_EQ(Order("Office"),
              (std::vector<std::string>{"A", "Beta", "Zeta", "\\\\SRV1\\P1", "alpha"}));

    // While sorting is off nothing happens and nothing is stored.
    view->OnUpdate(nullptr, HINT_BEGIN_ADD, Folder("Office"));
    view->SortPrinters(SORT_BY_DOCUMENTS, nullptr);
    EXPECT_EQ(view->eSortCriteria, DWORD(SORT_NONE));
    view->OnUpdate(nullptr, HINT_END_ADD, Folder("Office"));
    EXPECT_TRUE(view->m_bSortEnabled);
    // An item handle that died before its message arrived is not touched.
    HWATCHITEM gone = Folder("Floor 2");
    // From here on gone is a dead handle. The begin and end hints still come as a pair, and
    // sorting must not stay off because their folder is missing.
    view->DeleteTreeItem(gone);
    view->OnUpdate(nullptr, HINT_BEGIN_ADD, gone);
    view->OnUpdate(nullptr, HINT_END_ADD, gone);
    EXPECT_TRUE(view->m_bSortEnabled);
    EXPECT_EQ(Folder("Floor 2"), nullptr);
}

TEST_F(TreeFixture, ModificationsSortAtMostOnceASecond)
{
    presslet::test::InstallLogCapture();
    OpenWorkspace();
    view->SortPrinters(SORT_BY_STATUS, nullptr);
    CPrinter* p = Item("Office", "A")->m_data.pPrinter;
    auto& queue = doc->m_printerQueue;
    // Each round is one change and one hint, followed by 40 ms of waiting; ten rounds take about
    // 400 ms, well within the second that the first sort opens.
    auto modify = [&](int n) {
        for (int i = 0; i < n; ++i) {
            queue.Push(CObjectChange<CPrinter>(p, CHANGE_MODIFIED, 0, 0));
            view->OnUpdate(nullptr, HINT_PRINTER_QUEUE, &queue);
            doctest::Spin(40);
        }
    };
    const std::string line = "CWatchTreeView::OnTimer - 9 calls to SortPrinters missed, Sorting...";

    presslet::test::ClearCapturedLines();
    int nBefore = view->m_nSortsRun;
    // The first change sorts at once and starts the timer; the other nine only raise
    // m_nMissedSorts. When the timer ends, it sorts once for all nine and logs that number, which
    // makes two sorts for ten changes.
    modify(10);
    EXPECT_EQ(view->m_nSortsRun, nBefore + 1) << "one sort at once";
    EXPECT_EQ(view->m_nMissedSorts, 9);
    ASSERT_TRUE(doctest::WaitFor([&] { return !view->m_bSortTimerRunning; }));
    EXPECT_EQ(view->m_nSortsRun, nBefore + 2) << "and one when the second is over";
    EXPECT_EQ(presslet::test::CountLinesEqual(line), 1);

    presslet::test::ClearCapturedLines();
    nBefore = view->m_nSortsRun;
    // A lone change misses nothing, so the end of the second brings neither another sort nor a
    // line in the log.
    modify(1);
    ASSERT_TRUE(doctest::WaitFor([&] { return !view->m_bSortTimerRunning; }));
    EXPECT_EQ(view->m_nSortsRun, nBefore + 1);
    EXPECT_EQ(presslet::test::CountLinesContaining("calls to SortPrinters missed"), 0);

    // Sorting by name: changes never sort.
    view->SortPrinters(SORT_BY_NAME, nullptr);
    nBefore = view->m_nSortsRun;
    modify(3);
    EXPECT_EQ(view->m_nSortsRun, nBefore);
}

TEST_F(TreeFixture, SelectionSetsTheFilterAndTheRootRefusesIt)
{
    OpenWorkspace();
    auto& tree = view->GetTreeCtrl();
    auto& model = view->GetModel();
    BOOL bIsGroup = FALSE;

    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                      tree.visualRect(model.IndexOf(Folder("Lab"))).center());
    EXPECT_EQ(view->GetSelectedItem(), Folder("Lab"));
    EXPECT_EQ(doc->GetCurrentFilter(&bIsGroup), "Lab");
    EXPECT_TRUE(bIsGroup);

    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                      tree.visualRect(model.IndexOf(model.GetRoot())).center());
    // The refused click leaves the earlier selection in place, not an empty one, and the filter
    // stays in step with it.
    EXPECT_EQ(view->GetSelectedItem(), Folder("Lab"));
    EXPECT_EQ(doc->GetCurrentFilter(&bIsGroup), "Lab");

    // The second argument tells a folder (TRUE) from a printer (FALSE). This printer is in Floor 2
    // and in Office, and the folder that comes first in the tree wins.
    view->SelectItemByName("\\\\SRV1\\P1", FALSE);
    EXPECT_EQ(view->GetSelectedItem(), Item("Floor 2", "\\\\SRV1\\P1")) << "first folder first";
    EXPECT_EQ(doc->GetCurrentFilter(&bIsGroup), "\\\\SRV1\\P1");
    EXPECT_FALSE(bIsGroup);
    // An empty name picks the first folder, whereas the unknown one below clears the selection.
    view->SelectItemByName("", TRUE);
    EXPECT_EQ(view->GetSelectedItem(), Folder("Floor 2"));
    view->SelectItemByName("Nowhere", TRUE);
    EXPECT_EQ(view->GetSelectedItem(), nullptr);
}

TEST_F(TreeFixture, RenamingAFolder)
{
    OpenWorkspace();
    auto& tree = view->GetTreeCtrl();
    auto& model = view->GetModel();
    // The handle and the index are taken once and used through all the renames: a rename changes
    // the label and the keys but keeps the item and its row.
    HWATCHITEM lab = Folder("Lab");
    const QModelIndex i = model.IndexOf(lab);

    // Only folder labels can be edited.
    tree.EditLabel(model.IndexOf(Item("Lab", "\\\\SRV1\\P2")));
    EXPECT_FALSE(tree.IsEditingLabel());
    tree.EditLabel(i);
    EXPECT_TRUE(tree.IsEditingLabel());
    EXPECT_EQ(view->m_sEditFolderName, "Lab");

    // The name of another folder and no name at all are refused: the
    // label and the map stay.
    for (const QString& refused : {QStringLiteral("Office"), QString()}) {
        // setData() returns false for a refusal. The view's map and the document's groups are both
        // keyed by folder name, so accepting Office a second time would make two folders share one
        // key.
        EXPECT_FALSE(model.setData(i, refused)) << refused.toStdString();
        EXPECT_EQ(Cell(lab, 0), "Lab");
        EXPECT_EQ(Folder("Lab"), lab);
        EXPECT_EQ(doc->m_groups.count("Lab"), 1u);
        EXPECT_EQ(doc->m_groups.count(""), 0u);
        EXPECT_EQ(Folder(""), nullptr);
    }
    // The name is already taken, but by this same folder, so the check for duplicates has to leave
    // the folder itself out.
    EXPECT_TRUE(model.setData(i, QStringLiteral("Lab"))) << "the same name is accepted";

    EXPECT_TRUE(model.setData(i, QStringLiteral("Workshop")));
    EXPECT_EQ(Cell(lab, 0), "Workshop");
    EXPECT_EQ(Folder("Workshop"), lab);
    EXPECT_EQ(Folder("Lab"), nullptr);
    EXPECT_EQ(doc->m_groups.count("Workshop"), 1u);
    EXPECT_EQ(doc->m_groups.count("Lab"), 0u);
}

TEST_F(TreeFixture, FolderHintsAddFoldersAndPrinters)
{
    OpenWorkspace();
    // The new folder reaches the tree through a hint, hence the wait. With FLAG_EDIT_LABEL the
    // view selects the new row and opens its label for typing.
    ASSERT_EQ(doc->AddGroup("New Folder", CFilterChangedHint::FLAG_EDIT_LABEL, TRUE), S_OK);
    ASSERT_TRUE(doctest::WaitFor([&] { return Folder("New Folder") != nullptr; }));
    EXPECT_EQ(view->GetSelectedItem(), Folder("New Folder"));
    EXPECT_TRUE(view->GetTreeCtrl().IsEditingLabel());

    ASSERT_EQ(doc->AddPrinterToGroup("New Folder", "Gamma", TRUE), S_OK);
    ASSERT_TRUE(doctest::WaitFor([&] { return Item("New Folder", "Gamma") != nullptr; }));
    EXPECT_FALSE(view->IsFolderCollapsed("New Folder"));

    // A hint for a folder the tree does not have is ignored.
    auto* hint = new CFilterChangedHint;
    hint->nKind = CFilterChangedHint::KIND_PRINTER;
    hint->nAction = CFilterChangedHint::ACTION_ADDED;
    hint->sGroup = "Ghost";
    hint->sPrinter = "A";
    view->OnUpdate(nullptr, HINT_FOLDER_CHANGE, hint);
    EXPECT_EQ(Folder("Ghost"), nullptr);
}

TEST_F(TreeFixture, WidthsCriterionAndServerNamesOutliveTheView)
{
    OpenWorkspace();
    view->GetTreeCtrl().SetColumnWidth(0, 210);
    view->GetTreeCtrl().SetColumnWidth(3, 99);
    view->SortPrinters(SORT_BY_DOCUMENTS, nullptr);
    view->SetShowServerName(FALSE);
    EXPECT_EQ(Cell(Item("Office", "\\\\SRV1\\P1"), 0), "P1");
    // The view has written its settings by the time it is gone, so the registry is read only after
    // this.
    DeleteView();

    HKEY hKey = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kUISettingsKey, 0, KEY_READ, &hKey), 0);
    BYTE data[32] = {};
    DWORD dwType = 0, cb = sizeof data;
    // cb goes in as the size of the buffer and comes back as the number of bytes stored, which is
    // why it is set anew before the next query.
    ASSERT_EQ(RegQueryValueExA(hKey, "WatchTreeViewColWidths", nullptr, &dwType, data, &cb), 0);
    EXPECT_EQ(dwType, DWORD(REG_BINARY));
    // Four columns at 4 bytes each; the fifth, of width 0, is not stored. The lowest byte comes
    // first, so column 1 starts at byte 4 and column 3 at byte 12. 210 fits in one byte, which
    // leaves data[1] at 0.
    EXPECT_EQ(cb, 16u);
    EXPECT_EQ(data[0] | data[1] << 8, 210);
    EXPECT_EQ(data[4], 60);
    EXPECT_EQ(data[12], 99);
    DWORD dw = 0;
    cb = sizeof dw;
    ASSERT_EQ(RegQueryValueExA(hKey, "eSortCriteria", nullptr, &dwType,
                               reinterpret_cast<BYTE*>(&dw), &cb),
              0);
    EXPECT_EQ(dwType, DWORD(REG_DWORD));
    EXPECT_EQ(dw, DWORD(SORT_BY_DOCUMENTS));
    RegCloseKey(hKey);

    NewView();
    EXPECT_EQ(view->GetTreeCtrl().GetColumnWidth(0), 210);
    // Status was left at its default: it shows the default fitted to the
    // font again, as it was stored as the default (60) above.
    EXPECT_EQ(view->GetTreeCtrl().GetColumnWidth(1), view->FittedWidth(1));
    EXPECT_GE(view->FittedWidth(1), 60);
    EXPECT_EQ(view->GetTreeCtrl().GetColumnWidth(3), 99);
    EXPECT_EQ(view->eSortCriteria, DWORD(SORT_BY_DOCUMENTS));
    EXPECT_EQ(view->bShowServerName, 0u);
    // A fresh view gets its content from a rebuild.
    view->OnUpdate(nullptr, HINT_REBUILD_TREE, nullptr);
    EXPECT_EQ(Cell(Item("Office", "\\\\SRV1\\P1"), 0), "P1");
    EXPECT_EQ(Order("Office").front(), "Beta");
}

TEST_F(TreeFixture, PrinterNamesShowWholeAtTheDefaultsAndKeepTheirQueueNamesWhenCut)
{
    OpenWorkspace();
    SECTreeCtrlEx& tree = view->GetTreeCtrl();
    QHeaderView* h = tree.header();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(tree.GetColumnWidth(c), view->FittedWidth(c)) << c;
        EXPECT_GE(view->FittedWidth(c), CWatchTreeView::kDefaultWidths[c]) << c;
        EXPECT_GE(tree.GetColumnWidth(c), h->sectionSizeHint(c)) << "heading " << c;
    }
    auto index = [&](const char* folder, const char* printer, int column) {
        return view->GetModel().IndexOf(Item(folder, printer), column);
    };
    // With server names shown, at the default widths.
    for (const char* p : {"\\\\SRV1\\Laser", "\\\\SRV1\\P2", "\\\\DOWN\\X", "A"})
        EXPECT_EQ(viewtest::ToolTipOf(tree, index("Lab", p, 0)), "") << p;

    // Cut: the server part goes first, then the middle of the queue name.
    const QModelIndex laser = index("Lab", "\\\\SRV1\\Laser", 0);
    const QFontMetrics fm = tree.fontMetrics();
    const QString whole = QStringLiteral("\\\\SRV1\\Laser");
    // One pixel less than the whole text needs is enough to force a cut. The ellipsis, U+2026,
    // then stands in for text of the server part, while the queue name and its backslash survive.
    const QString cut = tree.ElideItemText(laser, whole, fm, fm.horizontalAdvance(whole) - 1);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("\\Laser"))) << cut.toStdString();
    EXPECT_TRUE(cut.contains(QChar(0x2026))) << cut.toStdString();
    EXPECT_LE(fm.horizontalAdvance(cut), fm.horizontalAdvance(whole) - 1);
    // A folder's name loses its end.
    const QModelIndex lab = view->GetModel().IndexOf(Folder("Lab"), 0);
    // The row decides how a text is cut and the text is passed separately, so Lab's row can be
    // tried with a longer word. The width of "Lab" is too small for it, and the result must equal
    // Qt's own ElideRight.
    EXPECT_EQ(
        tree.ElideItemText(lab, QStringLiteral("Laboratory"), fm, fm.horizontalAdvance("Lab")),
        fm.elidedText(QStringLiteral("Laboratory"), Qt::ElideRight, fm.horizontalAdvance("Lab")));

    // A cut cell shows its whole text as a tooltip, in any column.
    struct Case {
        const char* folder;
        const char* printer;
        int column;
        int width;
    } cases[] = {
        {"Lab", "\\\\SRV1\\Laser", 0, 70},
        {"Office", "Beta", 1, 30},
        {"Office", "A", 3, 30},
    };
    for (const Case& c : cases) {
        // The narrow width forces the cut and stays set after the loop; the wait after the double
        // click relies on column 0 still being at 70.
        tree.SetColumnWidth(c.column, c.width);
        const QModelIndex i = index(c.folder, c.printer, c.column);
        EXPECT_EQ(viewtest::ToolTipOf(tree, i).toStdString(),
                  Cell(Item(c.folder, c.printer), c.column))
            << c.printer << ", column " << c.column;
    }
    // A double click on the divider fits the column again.
    const int x = h->sectionViewportPosition(0) + h->sectionSize(0) - 1;
    // x is the last pixel of column 0, close enough to the divider for the header to take the
    // click as meant for it.
    QTest::mouseDClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    ASSERT_TRUE(doctest::WaitFor([&] { return h->sectionSize(0) > 70; }));
    for (const char* p : {"\\\\SRV1\\Laser", "\\\\SRV1\\P2", "\\\\DOWN\\X", "A"})
        EXPECT_EQ(viewtest::ToolTipOf(tree, index("Lab", p, 0)), "") << p;
}

TEST_F(TreeFixture, SavingAndReopeningKeepsCollapsedFoldersAndTheFilter)
{
    OpenWorkspace();
    view->GetTreeCtrl().collapse(view->GetModel().IndexOf(Folder("Lab")));
    const std::string path = dir + "/saved.ini";
    ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
    // A minus sign before the name marks a collapsed folder in the file.
    EXPECT_NE(doctest::Slurp(path).find("-Lab"), std::string::npos) << doctest::Slurp(path);

    // The reopened document takes its filter from the settings, so these are set before it is
    // opened.
    settings->sCurrentFilter = "Office";
    settings->bFilterIsGroup = TRUE;
    // The first opening may already have counted this hint, so waiting for a count of one could
    // end at once; the wait is for a count above the present one.
    const size_t nInits = view->Count(HINT_INIT_FINISHED);
    ASSERT_TRUE(doc->OpenDocumentFile(path));
    ASSERT_TRUE(doctest::WaitFor([&] { return view->Count(HINT_INIT_FINISHED) > nInits; }));
    EXPECT_TRUE(view->IsFolderCollapsed("Lab"));
    EXPECT_FALSE(view->IsFolderCollapsed("Office"));
    EXPECT_EQ(view->GetSelectedItem(), Folder("Office"));
    BOOL bIsGroup = FALSE;
    EXPECT_EQ(doc->GetCurrentFilter(&bIsGroup), "Office");
    EXPECT_TRUE(bIsGroup);
}

TEST_F(TreeFixture, Screenshot)
{
    settings->nFolderDocMax = 30; // Floor 2 holds 31
    OpenWorkspace();
    view->SelectItemByName("Lab", TRUE);
    view->resize(460, 330);
    view->GetTreeCtrl().SetColumnWidth(0, 170);
    // Draw once so that the folder totals are known, then look.
    view->grab();
    // Drawing a new total asks for the folder's row to be drawn once more. That request runs in
    // the event loop, so the second grab shows the colours that follow from the totals.
    QCoreApplication::processEvents();
    const QImage shot = view->grab().toImage();
    EXPECT_EQ(view->GetModel().TextColor(Folder("Floor 2")), QColor(0, 0, 255));
    if (const std::string d = ShotDir(); !d.empty()) {
        QDir().mkpath(QString::fromStdString(d));
        // The scale in percent goes into the file name, 125 for a ratio of 1.25, so that shots
        // taken at different scales do not overwrite each other.
        const int nScale = qRound(view->devicePixelRatioF() * 100);
        EXPECT_TRUE(
            shot.save(QString::fromStdString(d) + QStringLiteral("/tree_%1.png").arg(nScale)));
    }
}

TEST_F(TreeFixture, ARuleFolderShowsItsMembersAsTheyChangeWithItsTotalAndColour)
{
    settings->nFolderDocMax = 5;
    OpenWorkspace(std::string(kWorkspace) +
                  "[Not ready <rule:not-ready>]\r\n[Of SRV1 <rule:server=srv1>]\r\n");
    ASSERT_NE(Folder("Not ready"), nullptr);
    // Paused, out of paper, offline; toner low is not (its switch is off).
    auto members = [&] {
        // Sorted so that the comparison depends on who is in the folder and not on the order of
        // the rows.
        std::vector<std::string> names = Order("Not ready");
        std::sort(names.begin(), names.end());
        return names;
    };
    ASSERT_TRUE(doctest::WaitFor([&] {
        return members() ==
               std::vector<std::string>{"Beta", "\\\\SRV1\\Laser", "\\\\SRV1\\P2", "alpha"};
    })) << members().size();
    EXPECT_EQ(Order("Of SRV1").size(), 3u);
    // Its total is its members' jobs, and it takes the folder colour above
    // the threshold, as any folder does.
    EXPECT_EQ(Cell(Folder("Not ready"), 2), "6");
    // 6 is above the threshold of 5 set at the top; the total of 3 further down would not be.
    EXPECT_EQ(view->GetModel().TextColor(Folder("Not ready")), QColor(0, 0, 255));

    // A jams: it comes in; Beta gets paper: it goes.
    ASSERT_EQ(net->SetPrinterStatus("A", PRINTER_STATUS_PAPER_JAM, 0), 0u);
    ASSERT_EQ(net->SetPrinterStatus("Beta", 0, PRINTER_STATUS_PAPER_OUT), 0u);
    ASSERT_TRUE(doctest::WaitFor([&] {
        return members() ==
               std::vector<std::string>{"A", "\\\\SRV1\\Laser", "\\\\SRV1\\P2", "alpha"};
    }));
    EXPECT_NE(Item("Not ready", "A"), nullptr);
    EXPECT_EQ(Item("Not ready", "Beta"), nullptr);
    // The other folders keep their printers.
    EXPECT_NE(Item("Office", "Beta"), nullptr);
    EXPECT_EQ(Cell(Folder("Not ready"), 2), "3");

    // Selecting it filters the job list by its members.
    view->SelectItemByName("Not ready", TRUE);
    BOOL bIsGroup = FALSE;
    EXPECT_EQ(doc->GetCurrentFilter(&bIsGroup), "Not ready");
    EXPECT_TRUE(bIsGroup);
    // One for each of the four members; the jobs in the folder add up to only 3.
    EXPECT_EQ(doc->m_jobLogs.GetLogCount(), 4u);
    // A member by its rule cannot be deleted from the folder: only the rule
    // takes it out.
    view->GetTreeCtrl().SelectItem(view->GetModel().IndexOf(Item("Not ready", "A")));
    CCmdUI ui(32843, FALSE, 0);
    // The view has to answer for the command and leave it disabled; a command it does not answer
    // would fail here.
    ASSERT_TRUE(view->OnCmdMsg(32843, &ui));
    EXPECT_FALSE(ui.m_bEnabled);
    // Called directly, past the disabled command, so the handler itself has to refuse a member by
    // rule.
    view->OnDeleteItem();
    EXPECT_NE(Item("Not ready", "A"), nullptr);
    view->SelectItemByName("Not ready", TRUE);

    view->resize(460, 420);
    view->GetTreeCtrl().SetColumnWidth(0, 170);
    view->grab();
    QCoreApplication::processEvents();
    const QImage shot = view->grab().toImage();
    if (const std::string d = ShotDir(); !d.empty()) {
        QDir().mkpath(QString::fromStdString(d));
        const int nScale = qRound(view->devicePixelRatioF() * 100);
        EXPECT_TRUE(shot.save(QString::fromStdString(d) +
                              QStringLiteral("/tree_rule_folder_%1.png").arg(nScale)));
    }
}

// Tests register themselves before main() runs, so the one defined below it is run too. Google
// Test takes out its own arguments first, Qt reads the platform variable in the QApplication
// constructor, and that object has to exist before a fixture makes a widget.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time runs without a display too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

// The tree draws its rows while the start-up worker opens the printers
// behind them: each row reads "<Opening>" or what the opening found, and the
// fields the worker writes are read under the printer's lock (the thread
// sanitizer build reports it otherwise).
TEST_F(TreeFixture, RowsDrawnWhileThePrintersAreOpenedReadOpeningOrTheirState)
{
    // Slows the answers of SRV1 before the document is opened, so that the worker is still busy
    // when the rows are first read.
    ASSERT_EQ(net->SetLatency("SRV1", 40), 0u);
    const std::string path = dir + "/w.ini";
    doctest::Spit(path, kWorkspace);
    // Called directly, so that the loop below starts while the printers are still being opened.
    ASSERT_TRUE(doc->OpenDocumentFile(path));
    std::vector<HWATCHITEM> rows;
    // The map holds one item for each printer in each folder, so a printer in two folders gives
    // two rows: 5 in Office, 4 in Lab and 2 in Floor 2 make 11.
    for (const auto& folder : view->m_mapFolderPrinters)
        for (const auto& printer : folder.second)
            rows.push_back(printer.second);
    ASSERT_EQ(rows.size(), 11u);
    bool bSawOpening = false;
    ASSERT_TRUE(doctest::WaitFor([&] {
        for (HWATCHITEM h : rows) {
            const std::string status = Cell(h, 1);
            // Remembered over all rounds, since no row reads "<Opening>" any more by the time the
            // wait ends.
            bSawOpening = bSawOpening || status == "<Opening>";
            // The results of this call and the next do not matter; they are made to read the
            // printer's fields from this thread while the worker may be writing them.
            view->GetModel().TextColor(h);
            CWatchTreeModel::PrinterImageIndex(h->m_data.pPrinter);
        }
        return view->Count(HINT_INIT_FINISHED) >= 1;
    }));
    EXPECT_TRUE(bSawOpening) << "read while the worker was still opening";
    for (HWATCHITEM h : rows) {
        const std::string name = h->m_data.pPrinter->GetPrinterName();
        const bool bDown = name.rfind("\\\\DOWN\\", 0) == 0;
        // Compares two truths, so it fails both for a printer on DOWN that connected and for any
        // other that did not.
        EXPECT_EQ(Cell(h, 1) == "<Unable to connect>", bDown) << name << ": " << Cell(h, 1);
        EXPECT_NE(Cell(h, 1), "<Opening>") << name;
    }
}
