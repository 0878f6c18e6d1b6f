// SPDX-License-Identifier: Apache-2.0
// Under the pseudo translation (every text of the .ts wrapped in marks, see
// PseudoMark.h) the main window, its menus, context menus and dialogs show
// no text without the marks: what the user reads went through the
// translator. Data is let through: the names, comments and documents of the
// demo network, numbers, times and sizes.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QSysInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>
#include <QWizard>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <set>

#include "app/TolvApp.h"
#include "app/TolvDoc.h"
#include "dialogs/GeneralOptions.h"
#include "platform/framework/Translations.h"
#include "platform/toolkit/CustomizeDialog.h"
#include "resources/Identity.h"
#include "tests/app/DocTestSupport.h"
#include "tests/i18n/PseudoMark.h"
#include "tests/support/ViewTestSupport.h"
#include "ui/AboutDlg.h"
#include "ui/MainFrm.h"
#include "ui/MainMenu.h"
#include "ui/MainView.h"
#include "ui/PrinterListView.h"
#include "ui/controls/ListCtrlEx.h"
#include "ui/controls/SplashWnd.h"
#include "ui/jobs/JobListView.h"
#include "ui/tree/WatchTreeView.h"

using namespace doctest;
using namespace mainmenu;

namespace {

// Words that are data, not the program's texts.
QSet<QString> Tokens(const QString& s)
{
    // Without the Unicode option \w covers ASCII letters, digits and the underscore; every other
    // character separates. "LaserA, 42" gives LaserA and 42, and "stop-printer" gives stop and
    // printer.
    static const QRegularExpression split(QStringLiteral("[^\\w]+"));
    QSet<QString> out;
    for (const QString& t : s.split(split, Qt::SkipEmptyParts))
        out.insert(t);
    return out;
}

// Walks menus, item models and widgets and hands each text it finds to Text, which notes the ones
// that fail. Nothing here fails a test by itself: the caller asks Bad() at the end, so that one
// run lists all the untranslated texts together with the place each was found.
class CTextCheck
{
public:
    explicit CTextCheck(QSet<QString> data) : m_data(std::move(data)) {}

    // A text is translated when, with every marked part taken out, no word
    // is left that is not data.
    bool Translated(const QString& text) const
    {
        // Matches a marked part with no other mark inside, which is the innermost one where marks
        // are nested.
        static const QRegularExpression marked(QStringLiteral("\u27e6[^\u27e6\u27e7]*\u27e7"));
        // The key after a tab is shown as it is written in every language.
        QStringList lines = text.split(QLatin1Char('\n'));
        for (QString& l : lines)
            if (const qsizetype tab = l.indexOf(QLatin1Char('\t')); tab >= 0)
                l.truncate(tab);
        QString rest = lines.join(QLatin1Char('\n'));
        // A marked text may be put into another as an argument, as "No server" is into "%1 (asked
        // again at %2)". The first pass takes out the inner part and the next one the outer, until
        // a pass changes nothing. The blank left in place keeps the words on either side from
        // running together.
        for (QString before; before != rest;) {
            before = rest;
            rest.replace(marked, QStringLiteral(" "));
        }
        // An accelerator mark inside a word would otherwise split it in two, and neither half
        // would be found among the data.
        rest.remove(QLatin1Char('&'));
        for (const QString& t : Tokens(rest)) {
            bool bLetter = false;
            for (const QChar c : t)
                bLetter = bLetter || c.isLetter();
            // Words without a letter, such as 42, pass. "12 of 30" fails because of "of".
            if (bLetter && !m_data.contains(t))
                return false;
        }
        return true;
    }

    void Text(const QString& where, const QString& text)
    {
        // Rich text is reduced to what is read on screen, or the names of its tags would count as
        // untranslated words.
        QString plain = text;
        if (Qt::mightBeRichText(plain))
            plain = QTextDocumentFragment::fromHtml(plain).toPlainText();
        ++m_nSeen;
        if (!Translated(plain))
            m_bad << where + QStringLiteral(": \"") + plain + QLatin1Char('"');
    }

    // Calls Menu for a submenu, which calls back here for its items, so a whole menu tree is
    // covered from its top.
    void Action(const QString& where, QAction* a)
    {
        if (a->isSeparator())
            return;
        Text(where, a->text());
        Text(where + QStringLiteral(" tooltip"), a->toolTip());
        Text(where + QStringLiteral(" status tip"), a->statusTip());
        if (QMenu* m = a->menu())
            Menu(where + QStringLiteral(" > ") + m->title(), m);
    }

    void Menu(const QString& where, QMenu* m)
    {
        // Menus that fill or update themselves on opening do it on this signal. Sending it by hand
        // has them do so without being popped up, and it has to come before the actions are read.
        emit m->aboutToShow();
        Text(where, m->title());
        for (QAction* a : m->actions())
            Action(where + QStringLiteral(" > ") + a->text(), a);
    }

    // Reads the cells and their tooltips going down from the top level. Headings are read once, at
    // depth 0; depths 0 to 4 are visited and at most 100 rows under each parent, which bounds the
    // walk of a large or endless model. A null model is let through, as a view may have none.
    void Model(const QString& where, QAbstractItemModel* model, const QModelIndex& parent = {},
               int depth = 0)
    {
        if (model == nullptr || depth > 4)
            return;
        if (depth == 0)
            for (int c = 0; c < model->columnCount(); ++c)
                Text(where + QStringLiteral(" heading"),
                     model->headerData(c, Qt::Horizontal).toString());
        const int rows = std::min(model->rowCount(parent), 100);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < model->columnCount(parent); ++c) {
                const QModelIndex i = model->index(r, c, parent);
                Text(where, i.data(Qt::DisplayRole).toString());
                Text(where + QStringLiteral(" tooltip"), i.data(Qt::ToolTipRole).toString());
                // By Qt's convention children hang on the first column only.
                if (c == 0)
                    Model(where, model, i, depth + 1);
            }
    }

    // The widget and everything in it that shows, tab pages one by one.
    void Widget(const QString& where, QWidget* root)
    {
        // Shown passes over hidden widgets, so each page has to be made current to be read. The
        // events are run so that the page is really up, and the page that was current is put back
        // afterwards.
        for (QTabWidget* tabs : root->findChildren<QTabWidget*>()) {
            const int current = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                QApplication::processEvents();
                Shown(where + QStringLiteral(" [") + tabs->tabText(i) + QLatin1Char(']'), root);
            }
            tabs->setCurrentIndex(current);
        }
        // Covers a root without tabs, and the state the window was found in.
        Shown(where, root);
    }

    int Seen() const { return m_nSeen; }
    // Several widgets of one class in a window share the same place, so an equal text in them
    // would be listed more than once.
    QStringList Bad() const
    {
        QStringList out = m_bad;
        out.removeDuplicates();
        return out;
    }

private:
    // Standard buttons of a button box and a wizard's own buttons: Qt
    // names them, in its own translation (qtbase).
    static bool QtsOwn(QAbstractButton* b)
    {
        // Callers pass the result of a cast, which is null for a widget that is no button.
        if (b == nullptr)
            return false;
        for (QWidget* p = b->parentWidget(); p != nullptr; p = p->parentWidget()) {
            // The nearest button box or wizard above the button decides. A button the program
            // added to a box with a text of its own is not a standard button, so its text is still
            // checked.
            if (auto* box = qobject_cast<QDialogButtonBox*>(p))
                return box->standardButton(b) != QDialogButtonBox::NoButton;
            if (auto* wizard = qobject_cast<QWizard*>(p)) {
                for (QWizard::WizardButton which :
                     {QWizard::BackButton, QWizard::NextButton, QWizard::CommitButton,
                      QWizard::FinishButton, QWizard::CancelButton, QWizard::HelpButton})
                    if (wizard->button(which) == b)
                        return true;
                return false;
            }
        }
        return false;
    }

    // Reads the visible widgets from root down: first what every widget may have, then what the
    // single classes show. The casts are separate tests and not a chain, since a widget can match
    // more than one of them.
    void Shown(const QString& where, QWidget* root)
    {
        // findChildren leaves out the root itself, whose title and texts count too.
        QList<QWidget*> all = root->findChildren<QWidget*>();
        all.prepend(root);
        for (QWidget* w : all) {
            if (!w->isVisible())
                continue;
            const QString at =
                where + QStringLiteral(" / ") + QLatin1String(w->metaObject()->className());
            // Only windows show their title; the title of a docked toolbar is read further down.
            if (w->isWindow())
                Text(at + QStringLiteral(" title"), w->windowTitle());
            Text(at + QStringLiteral(" tooltip"), w->toolTip());
            Text(at + QStringLiteral(" status tip"), w->statusTip());
            // The accessible name of a button is by default its text, so the buttons Qt names are
            // left out here as well as below.
            if (QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(w);
                acc != nullptr && !QtsOwn(qobject_cast<QAbstractButton*>(w))) {
                Text(at + QStringLiteral(" accessible name"), acc->text(QAccessible::Name));
                Text(at + QStringLiteral(" accessible description"),
                     acc->text(QAccessible::Description));
            }
            if (auto* l = qobject_cast<QLabel*>(w))
                Text(at, l->text());
            if (auto* b = qobject_cast<QAbstractButton*>(w); b != nullptr && !QtsOwn(b))
                Text(at, b->text());
            if (auto* g = qobject_cast<QGroupBox*>(w))
                Text(at, g->title());
            if (auto* e = qobject_cast<QLineEdit*>(w))
                Text(at + QStringLiteral(" placeholder"), e->placeholderText());
            // The items are read from the box itself, as its list is not on screen while it is
            // closed.
            if (auto* c = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < c->count(); ++i)
                    Text(at, c->itemText(i));
            if (auto* t = qobject_cast<QTabBar*>(w))
                for (int i = 0; i < t->count(); ++i) {
                    Text(at, t->tabText(i));
                    Text(at + QStringLiteral(" tooltip"), t->tabToolTip(i));
                }
            if (auto* p = qobject_cast<QProgressBar*>(w))
                Text(at, p->text());
            // A header is an item view as well and works on the model of its table, so without
            // this test the same cells would be read again.
            if (auto* v = qobject_cast<QAbstractItemView*>(w);
                v != nullptr && qobject_cast<QHeaderView*>(w) == nullptr)
                Model(at, v->model());
            if (auto* bar = qobject_cast<QToolBar*>(w)) {
                Text(at, bar->windowTitle());
                for (QAction* a : bar->actions())
                    Action(at + QStringLiteral(" button"), a);
            }
        }
    }

    // Single words as Tokens cuts them, compared with their case.
    QSet<QString> m_data;
    QStringList m_bad;
    // Counts each text handed to Text, empty ones and repeats included; used in the failure
    // message only.
    int m_nSeen = 0;
};

// The demo network's names and words, the program's name and version, and
// the units of job sizes: data, shown as they are.
QSet<QString> DataWords(const CScenario& sc)
{
    // A word in this set is let through wherever it appears, so a word the program itself uses in
    // its texts does not belong here unless it is data as well.
    QSet<QString> words;
    const auto addText = [&](const std::string& s) {
        // Cut up by the same function as the texts on screen, so a name of several words is
        // recognised word by word.
        words.unite(Tokens(QString::fromStdString(s)));
    };
    // One name for the kinds of string added below, which a single lambda with a std::string
    // parameter could not take, an optional among them. One without a value adds nothing.
    struct {
        decltype(addText)& f;
        void operator()(const std::string& s) const { f(s); }
        void operator()(const char* s) const { f(s); }
        void operator()(const std::optional<std::string>& s) const { f(s.value_or(std::string())); }
    } add{addText};
    add(sc.m_sNetwork);
    for (const auto& server : sc.m_servers) {
        add(server.sName);
        add(server.sNetwork);
        for (const auto& p : server.printers) {
            add(p.data.PrinterName);
            add(p.data.Comment);
            add(p.data.DriverName);
            add(p.data.PortName);
            add(p.data.Location);
            add(p.data.ShareName);
            for (const auto& j : p.jobs) {
                add(j.data.Document);
                add(j.data.UserName);
                add(j.data.MachineName);
                add(j.data.Datatype);
            }
        }
    }
    for (const char* s :
         {"Presslet", presslet::identity::kVersion, presslet::identity::kHomepage, "Office", "Qt",
          "offscreen", "Bytes", "Kb", "Mb", "RAW", "NT", "EMF", "winprint"})
        add(s);
    add(qVersion());
    // The server's own names: banners, policies, paper sizes, the host it
    // runs on.
    for (const char* s : {"none", "standard", "classified", "confidential", "secret", "topsecret",
                          "unclassified", "default", "authenticated", "stop-printer", "retry-job",
                          "retry-current-job", "abort-job", "Letter", "Legal", "A4", "A5"})
        add(s);
    // Differs from machine to machine, so it is asked for at run time.
    add(QSysInfo::machineHostName().toStdString());
    return words;
}

// Sets up the program over the test scenario with the pseudo translation in place. InitInstance is
// left to each test, so that a test may still change the translator before the main window is
// built, as the German one does.
class UntranslatedTextTest : public ::testing::Test, protected viewtest::CViewSession
{
protected:
    void SetUp() override
    {
        // Comes before everything else, since a text looked up before the translator is installed
        // would carry no marks and be reported.
        ASSERT_TRUE(m_pseudo.load(QStringLiteral(PRESSLET_PSEUDO_QM)));
        QCoreApplication::installTranslator(&m_pseudo);
        // A fatal failure inside StartView only leaves StartView; this wrapper makes it end SetUp
        // too.
        ASSERT_NO_FATAL_FAILURE(StartView(TestScenario(), false));
        CSplashWnd::EnableSplashScreen(false);
        app = std::make_unique<CTolvApp>();
        app->m_bShowSplash = false;
        // The hooks have the program build its real main window and open its real About and
        // options dialogs, so that there is something to read.
        app->m_makeFrame = [](CDocument& d) -> std::unique_ptr<CFrameWnd> {
            return std::make_unique<CMainFrame>(static_cast<CTolvDoc&>(d));
        };
        app->m_hooks.showAbout = [] {
            CAboutDlg dlg(QApplication::activeWindow());
            dlg.exec();
        };
        app->m_hooks.runOptions = [](BOOL& bTrap) {
            return CGeneralOptions::RunSheet(QApplication::activeWindow(), bTrap);
        };
        // Answers as if the address had been opened, without starting anything.
        app->m_hooks.openAddress = [](const std::string&) { return true; };
    }

    void TearDown() override
    {
        // TearDown also runs after a SetUp that failed half way, when there may be no application
        // yet. The application goes before the session it was started on.
        if (app) {
            app->ExitInstance();
            app.reset();
        }
        StopView();
        // Does nothing when the test has already removed the translator itself.
        QCoreApplication::removeTranslator(&m_pseudo);
    }

    // Null when there is no main window or it is of another class.
    CMainFrame* Frame() const { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }
    CTolvDoc* Doc() const { return app ? static_cast<CTolvDoc*>(app->GetDocument()) : nullptr; }

    // Runs the command; whatever dialog it opens is read and closed, as are
    // the dialogs that one opens in turn.
    int ReadDialogsOf(const std::function<void()>& open, CTextCheck& check, const QString& what)
    {
        int nRead = 0;
        QTimer timer;
        timer.setInterval(50);
        // A modal dialog keeps open() from returning but runs an event loop of its own, and there
        // this timer fires. It finds the dialog, reads it and closes it, which lets open() go on.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            // Nothing has opened yet; the timer tries again 50 ms later.
            if (w == nullptr || w == Frame())
                return;
            // Reading a dialog with tabs runs events, in which the timer could fire again in the
            // middle of the reading. It is started again once the dialog is closed, for the next
            // one.
            timer.stop();
            check.Widget(what + QStringLiteral(" / ") + w->windowTitle(), w);
            ++nRead;
            // Rejected rather than accepted, so that reading a dialog does not apply it.
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
            timer.start();
        });
        // Started before the command, which returns only after its dialogs have been closed.
        timer.start();
        open();
        QApplication::processEvents();
        timer.stop();
        return nRead;
    }

    QTranslator m_pseudo;
    std::unique_ptr<CTolvApp> app;
};

TEST(PseudoMark, KeepsWhatTheProgramTakesApartOutsideTheMarks)
{
    using pseudo::Mark;
    EXPECT_EQ(Mark("&Open...\tCtrl+O"), QStringLiteral("\u27e6&Open\u27e7...\tCtrl+O"));
    EXPECT_EQ(Mark("Open a workspace\nOpen"),
              QStringLiteral("\u27e6Open a workspace\u27e7\n\u27e6Open\u27e7"));
    EXPECT_EQ(Mark("Please wait..."), QStringLiteral("\u27e6Please wait\u27e7..."));
    // LaserA is the only data word here, so every other word with a letter has to be inside marks.
    CTextCheck check({QStringLiteral("LaserA")});
    EXPECT_TRUE(check.Translated(Mark("Properties for %1").arg("LaserA")));
    // Marks within marks: the translated "No server" stands inside another translated text.
    EXPECT_TRUE(check.Translated(Mark("%1 (asked again at %2)").arg(Mark("No server"), "12:00")));
    EXPECT_TRUE(check.Translated(QStringLiteral("12 of 30")) == false);
    EXPECT_FALSE(check.Translated(QStringLiteral("Ready")));
    // A marked part does not excuse the bare word next to it.
    EXPECT_FALSE(check.Translated(Mark("Printer") + QStringLiteral(" Ready")));
    EXPECT_TRUE(check.Translated(QStringLiteral("LaserA, 42")));
}

// Puts the main window, its menus and the dialogs of its commands through one CTextCheck and looks
// at the result at the very end. In between, the selection and the focus move from the folder to
// the printer and then to the job, as the commands depend on them. Each wait makes sure the
// program has caught up before the next step.
TEST_F(UntranslatedTextTest, TheWindowItsMenusAndDialogsShowNoUntranslatedText)
{
    ASSERT_TRUE(app->InitInstance());
    Doc()->WaitForDefaultFolder();
    CMainFrame* f = Frame();
    f->resize(900, 600);
    f->show();
    QApplication::setActiveWindow(f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    ASSERT_TRUE(WaitFor([&] { return !Doc()->IsInitRunning(); }));
    CTextCheck check(DataWords(TestScenario()));

    // The default workspace's folder holds B and its two jobs.
    auto* tree = dynamic_cast<CWatchTreeView*>(f->MainView()->PrinterList()->TreeWidget());
    auto* jobs = dynamic_cast<CJobListView*>(f->MainView()->JobList());
    ASSERT_TRUE(tree && jobs);
    const std::string sFolder = Doc()->GetGroups().begin()->first;
    tree->SelectItemByName(sFolder, TRUE);
    // The jobs arrive after the selection, so the list is waited for; reading earlier would miss
    // its rows.
    ASSERT_TRUE(WaitFor([&] { return jobs->List()->model()->rowCount() == 2; }));
    QApplication::processEvents();

    check.Widget(QStringLiteral("main window"), f);
    for (int i = 0; i < f->MenuBarPopupCount(); ++i)
        check.Menu(QStringLiteral("menu"), f->MenuBarPopup(i));
    // The menus are built but not popped up, so no event loop of theirs has to be ended.
    for (int popup = 0; popup < 3; ++popup) {
        std::unique_ptr<QMenu> m = tree->MakeContextPopup(popup, nullptr);
        check.Menu(QStringLiteral("tree context menu"), m.get());
    }
    // Comes first, so that the menu is built with a job selected.
    jobs->List()->setCurrentIndex(jobs->List()->model()->index(0, 0));
    // The menu is a temporary that lives until the end of this statement, which is long enough for
    // the check.
    check.Menu(QStringLiteral("job context menu"), jobs->BuildContextMenu().get());
    // The other tab of the printer list, and the status bar's prompts.
    f->MainView()->PrinterList()->Tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    check.Widget(QStringLiteral("network tab"), f->MainView()->PrinterList());
    // Brings back the first tab, whose tree is used again below.
    f->MainView()->PrinterList()->Tabs()->setCurrentIndex(0);
    for (UINT id : {ID_FILE_NEW, ID_APP_EXIT, ID_VIEW_REFRESH})
        check.Text(QStringLiteral("prompt"), PromptString(id));

    // Every dialog the menus open on the folder, the printer and the job.
    int nDialogs = 0;
    // The command's number goes into the place reported, so that a bad text can be traced to the
    // command that showed it.
    const auto run = [&](UINT id) {
        nDialogs +=
            ReadDialogsOf([&] { f->RunCommand(id); }, check, QStringLiteral("command %1").arg(id));
    };
    for (UINT id : {ID_APP_ABOUT, ID_OPTIONS, ID_CUSTOMIZE_USER_TOOLS, ID_CUSTOMIZE_COLORS,
                    ID_ADD_PRINTER_TO_FOLDER, 32896u, 32808u})
        run(id);
    // This dialog is not modal: the command returns with it still open, so it is read directly and
    // not by the timer of ReadDialogsOf, and it is counted by hand.
    ASSERT_TRUE(f->RunCommand(ID_CUSTOMIZE));
    ASSERT_NE(f->CustomizeDialog(), nullptr);
    check.Widget(QStringLiteral("customize"), f->CustomizeDialog());
    f->CustomizeDialog()->close();
    ++nDialogs;

    tree->SelectItemByName("B", FALSE);
    QApplication::processEvents();
    QApplication::setActiveWindow(f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    // The next commands are meant for the tree's view, and the wait below makes sure that the
    // focus has made it the active one.
    tree->GetTreeCtrl().setFocus();
    ASSERT_TRUE(WaitFor([&] { return f->GetActiveView() == tree; }));
    for (UINT id : {32844u, 32884u, ID_INSTALL_COPY})
        run(id);

    // Dialogs have opened and closed since, so the main window is made active again before the
    // focus moves to the job list.
    QApplication::setActiveWindow(f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    ASSERT_TRUE(WaitFor([&] { return jobs->List()->model()->rowCount() == 2; }));
    jobs->List()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return f->GetActiveView() == jobs; }));
    jobs->List()->setCurrentIndex(jobs->List()->model()->index(0, 0));
    run(ID_JOB_PROPERTIES);

    // The questions and messages the commands asked through the prompt.
    for (const std::string& m : prompt.messages)
        check.Text(QStringLiteral("message box"), QString::fromStdString(m));

    // Twelve commands are run, and dialogs opened from other dialogs count as well. Without this
    // floor a command that opened nothing would pass with nothing checked.
    EXPECT_GE(nDialogs, 10);
    const QStringList bad = check.Bad();
    EXPECT_TRUE(bad.isEmpty()) << bad.size() << " of " << check.Seen()
                               << " texts shown untranslated:\n"
                               << bad.join(QLatin1Char('\n')).toStdString();
}

// The accelerator letters of a menu's items, in order (0: none).
std::vector<QChar> Accelerators(const std::vector<CMenuItemDef>& items)
{
    // Holds one entry for each item, with or without a letter, so that an index here is also the
    // index of the item.
    std::vector<QChar> out;
    for (const CMenuItemDef& d : items) {
        QChar c;
        const QString t = d.sText.left(d.sText.indexOf(QLatin1Char('\t')) < 0
                                           ? d.sText.size()
                                           : d.sText.indexOf(QLatin1Char('\t')));
        // Stops one short of the end, since a mark needs a letter after it. A double '&' is
        // stepped over, so "Save && &quit" gives q.
        for (qsizetype i = 0; i + 1 < t.size(); ++i) {
            if (t[i] == QLatin1Char('&') && t[i + 1] != QLatin1Char('&')) {
                // Accelerators ignore case, so "&File" and "&find" do collide.
                c = t[i + 1].toLower();
                break;
            }
            if (t[i] == QLatin1Char('&'))
                ++i;
        }
        out.push_back(d.nID == 0 && d.items.empty() ? QChar() : c);
    }
    return out;
}

// Pairs of items of one menu that share a letter; the menu and its
// submenus, named by path.
void SharedLetters(const std::vector<CMenuItemDef>& items, const QString& path,
                   std::set<std::string>& out)
{
    // Items are named by position and not by text, so that the English and the German set can be
    // compared. Three items with one letter, the first three of a menu, give #0/#1, #0/#2 and
    // #1/#2.
    const std::vector<QChar> keys = Accelerators(items);
    for (size_t i = 0; i < keys.size(); ++i)
        for (size_t j = i + 1; j < keys.size(); ++j)
            if (!keys[i].isNull() && keys[i] == keys[j])
                out.insert((path + QStringLiteral(" #%1/#%2").arg(i).arg(j)).toStdString());
    // Each submenu is a group of its own: a letter may be used again one level down.
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].items.empty())
            SharedLetters(items[i].items, path + QStringLiteral(" > #%1").arg(i), out);
}

TEST(GermanMenus, ShareNoAcceleratorTheEnglishOnesDoNotShare)
{
    std::set<std::string> english, german;
    // Taken before the German texts are installed, as the menu is made with the translation in
    // force at the time.
    SharedLetters({CMenuItemDef::Popup("", MainMenu())}, QStringLiteral("menu"), english);
    ASSERT_TRUE(presslet::framework::InstallTranslations(QLocale(QLocale::German, QLocale::Germany),
                                                         QStringLiteral(PRESSLET_QM_DIR)));
    // The list keeps its German texts, so the translation can be removed at once, before an
    // assertion could leave the test with it installed.
    const std::vector<CMenuItemDef> menu = MainMenu();
    presslet::framework::RemoveTranslations();
    // Proves that the menu really is German; two English ones would agree and the test would pass
    // for nothing.
    ASSERT_EQ(menu.front().sText, QStringLiteral("&Datei"));
    SharedLetters({CMenuItemDef::Popup("", menu)}, QStringLiteral("menu"), german);
    std::vector<std::string> added;
    // Both inputs have to be sorted, which std::set provides. Letters shared in both languages are
    // accepted, and only pairs new in German remain.
    std::set_difference(german.begin(), german.end(), english.begin(), english.end(),
                        std::back_inserter(added));
    EXPECT_TRUE(added.empty()) << testing::PrintToString(added);
}

// The window in German: the tabs' labels fit the pane as the English ones
// do; with PRESSLET_SCREENSHOT the window and a dialog are saved.
TEST_F(UntranslatedTextTest, TheGermanWindowKeepsItsLabelsWhole)
{
    // The German texts take the place of the marked ones before InitInstance builds the window.
    QCoreApplication::removeTranslator(&m_pseudo);
    ASSERT_TRUE(presslet::framework::InstallTranslations(QLocale(QLocale::German, QLocale::Germany),
                                                         QStringLiteral(PRESSLET_QM_DIR)));
    ASSERT_TRUE(app->InitInstance());
    Doc()->WaitForDefaultFolder();
    CMainFrame* f = Frame();
    f->resize(900, 600);
    f->show();
    QApplication::setActiveWindow(f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    ASSERT_TRUE(WaitFor([&] { return !Doc()->IsInitRunning(); }));
    CPrinterListView* pane = f->MainView()->PrinterList();
    QTabBar* bar = pane->Tabs()->tabBar();
    // A tab bar narrower than its size hint has to cut its labels or scroll.
    EXPECT_LE(bar->sizeHint().width(), bar->width());
    EXPECT_LE(bar->tabRect(1).right(), pane->width());
    const QByteArray dir = qgetenv("PRESSLET_SCREENSHOT");
    // Saving pictures is optional: with the variable unset or empty the test ends after the two
    // checks above.
    if (!dir.isEmpty()) {
        QApplication::processEvents();
        f->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/main_de_offscreen.png"));
        // Shown without a loop of its own, so it can be grabbed here and closed.
        CAboutDlg about(f);
        about.show();
        QApplication::processEvents();
        about.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/about_de.png"));
        about.close();
        ASSERT_TRUE(f->RunCommand(ID_CUSTOMIZE));
        ASSERT_NE(f->CustomizeDialog(), nullptr);
        f->CustomizeDialog()->Pages()->setCurrentIndex(1);
        QApplication::processEvents();
        f->CustomizeDialog()->grab().save(QString::fromLocal8Bit(dir) +
                                          QStringLiteral("/customize_de.png"));
        f->CustomizeDialog()->close();
        // The dialogs with the longest German labels, each as it opens.
        const auto shoot = [&](UINT id, const QString& name) {
            QTimer timer;
            timer.setInterval(50);
            // Works as in ReadDialogsOf, with the dialog saved instead of read. The timer is not
            // started again, so only the first dialog of a command is taken.
            QObject::connect(&timer, &QTimer::timeout, [&] {
                QWidget* w = QApplication::activeModalWidget();
                if (w == nullptr || w == f)
                    return;
                timer.stop();
                w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
            });
            timer.start();
            f->RunCommand(id);
            QApplication::processEvents();
        };
        shoot(ID_OPTIONS, QStringLiteral("options_de.png"));
        auto* tree = dynamic_cast<CWatchTreeView*>(f->MainView()->PrinterList()->TreeWidget());
        tree->SelectItemByName("B", FALSE);
        QApplication::processEvents();
        tree->GetTreeCtrl().setFocus();
        WaitFor([&] { return f->GetActiveView() == tree; });
        shoot(32844, QStringLiteral("printer_properties_de.png"));
        auto* jobs = dynamic_cast<CJobListView*>(f->MainView()->JobList());
        QApplication::setActiveWindow(f);
        WaitFor([&] { return jobs->List()->model()->rowCount() == 2; });
        jobs->List()->setFocus();
        WaitFor([&] { return f->GetActiveView() == jobs; });
        jobs->List()->setCurrentIndex(jobs->List()->model()->index(0, 0));
        shoot(ID_JOB_PROPERTIES, QStringLiteral("document_properties_de.png"));
    }
    // The translation is installed for the whole process and would otherwise still be there for
    // the next test.
    presslet::framework::RemoveTranslations();
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object is made, which picks its platform then. The
    // tests thus run without a display, unless the environment names another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication a(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
