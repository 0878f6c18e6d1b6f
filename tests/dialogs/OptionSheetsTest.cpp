// SPDX-License-Identifier: Apache-2.0
// The two option sheets: what they show, the integer check of the colours
// page, and what OK and Cancel leave in the settings.
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dialogs/AlertOptions.h"
#include "dialogs/ColorButton.h"
#include "dialogs/GeneralOptions.h"
#include "dialogs/PrintFoldersProperties.h"
#include "platform/framework/Prompt.h"
#include "settings/UISettings.h"
#include "tests/settings/TempRegistry.h"
#include "tests/support/WidgetApp.h"

namespace {

// Qt allows one application object per process, so each call has to give back the same one.
QApplication& App()
{
    return viewtest::WidgetApp("option_sheets_test");
}

// Takes the place of the user prompt: it notes each message and answers OK at once, so no real
// message box opens and holds up the test.
class CRecordingPrompt : public IUserPrompt
{
public:
    int MessageBox(const std::string& text, UINT) override
    {
        messages.push_back(text);
        return IDOK;
    }
    BOOL AskSaveAsPath(const std::string&, const std::string&, const std::string&,
                       std::string&) override
    {
        // Answers as if the user had cancelled, leaving the path untouched.
        return FALSE;
    }
    std::vector<std::string> messages;
};

// Runs steps on the sheet once it shows; each step returns whether the
// sheet is still expected to be open after it.
void WhenShown(std::function<void(CPropertySheet&)> act)
{
    // Running a sheet blocks until it closes, so the steps have to be arranged beforehand. The
    // timer looks every 10 ms for an active modal property sheet that is visible and then runs
    // them inside the sheet's own event loop.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // The steps are copied into the connection because this function returns before they run. What
    // they capture by reference must live until the sheet has closed, which holds when the caller
    // runs the sheet from the same scope.
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* sheet = qobject_cast<CPropertySheet*>(QApplication::activeModalWidget());
        if (!sheet || !sheet->isVisible())
            return;
        // Stopped before the steps run, so that a nested event loop in one of them can't start
        // them a second time.
        timer->stop();
        // Deleting the timer directly would destroy it, and this lambda with it, in the middle of
        // its own signal.
        timer->deleteLater();
        act(*sheet);
    });
    timer->start();
}

QPushButton* Button(CPropertySheet& sheet, QDialogButtonBox::StandardButton which)
{
    return sheet.GetButtons()->button(which);
}

// Saves pictures only when PRESSLET_SCREENSHOT names a directory, so an ordinary run writes no
// files.
void Shoot(QWidget& w, const char* name)
{
    const QByteArray dir = qgetenv("PRESSLET_SCREENSHOT");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    const QString base = QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name));
    EXPECT_TRUE(w.grab().save(base + QStringLiteral("_100.png")));
    // Twice the size, as on a screen scaled to 200 %.
    QPixmap big(w.size() * 2);
    // With a ratio of 2 the widget keeps its logical size and is drawn with twice the pixels each
    // way, instead of filling a quarter of the picture.
    big.setDevicePixelRatio(2.0);
    w.render(&big);
    EXPECT_TRUE(big.save(base + QStringLiteral("_200.png")));
}

// Gives each test its own registry, a recording prompt and settings. The registry is a member and
// so is in place before SetUp() makes the settings, and it is destroyed only after TearDown() has
// dropped them.
class OptionSheets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come first, since no widget can be made without the application object.
        App();
        oldPrompt = AfxSetUserPrompt(&prompt);
        settings = std::make_unique<CTolvUISettings>();
    }
    void TearDown() override
    {
        settings.reset();
        // The prompt is a member of this fixture, so the program must stop using it before the
        // fixture is destroyed.
        AfxSetUserPrompt(oldPrompt);
        // This hook is static and would otherwise stay in force for later tests.
        CColorButton::s_fnChooseColor = nullptr;
    }
    CTempRegistry registry;
    CRecordingPrompt prompt;
    IUserPrompt* oldPrompt = nullptr;
    std::unique_ptr<CTolvUISettings> settings;
};

} // namespace

TEST(OptionSheetsParse, IntegersOnly)
{
    // Blanks around the number and a leading sign are allowed, but the rest must be digits only.
    // 99999999999 doesn't fit an int and is refused, while 2147483647, the largest one, still
    // passes.
    struct Case {
        const char* text;
        bool bOk;
        int n;
    } cases[] = {
        {"12", true, 12},
        {" 7 ", true, 7},
        {"-3", true, -3},
        {"+4", true, 4},
        {"0", true, 0},
        {"", false, 0},
        {"abc", false, 0},
        {"12abc", false, 0},
        {"1.5", false, 0},
        {"-", false, 0},
        {"1 2", false, 0},
        {"99999999999", false, 0},
        {"2147483647", true, INT_MAX},
    };
    for (const Case& c : cases) {
        // A start value that is in none of the rows, so an accepted text that leaves n unset is
        // noticed.
        int n = -99;
        EXPECT_EQ(CPrintFoldersProperties::ParseInteger(QString::fromLatin1(c.text), n), c.bOk)
            << c.text;
        if (c.bOk) {
            EXPECT_EQ(n, c.n) << c.text;
        }
    }
}

TEST_F(OptionSheets, ColorsRefusesTextThatIsNoIntegerAndKeepsTheSheetOpen)
{
    settings->nFolderDocMax = 250;
    settings->nPrinterDocMax = 25;
    // Stands in for the colour dialog: returning true means that a colour was chosen, and cr
    // carries it back.
    CColorButton::s_fnChooseColor = [](QWidget*, DWORD& cr) {
        cr = 0x00123456;
        return true;
    };
    // A failed ASSERT inside the lambda leaves only the lambda. The flag shows the outer test that
    // the steps got as far as the last click.
    bool bChecked = false;
    WhenShown([&](CPropertySheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("VazudEvezaz Options"));
        EXPECT_FALSE(sheet.HasApplyButton());
        auto* tabs = sheet.findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("Colors"));
        auto* page = sheet.findChild<CPrintFoldersProperties*>();
        ASSERT_NE(page, nullptr);
        auto* folder = qobject_cast<QLineEdit*>(page->Control(1123));
        auto* printer = qobject_cast<QLineEdit*>(page->Control(1122));
        ASSERT_TRUE(folder && printer);
        EXPECT_EQ(folder->text(), QStringLiteral("250"));
        EXPECT_EQ(printer->text(), QStringLiteral("25"));
        EXPECT_EQ(static_cast<CColorButton*>(page->Control(1069))->GetColor(), 0x000000FFu);
        Shoot(sheet, "colors_sheet");

        printer->setText(QStringLiteral("seven"));
        // The refusal has to leave the sheet open, as the steps below go on in the same one.
        Button(sheet, QDialogButtonBox::Ok)->click();
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(prompt.messages, std::vector<std::string>{"Please enter an integer."});

        // Blanks are dropped and a negative number is taken: only the form of the text is checked,
        // not its range.
        printer->setText(QStringLiteral(" -3 "));
        folder->setText(QStringLiteral("0"));
        // The click runs the hook above. Its colour is expected in crPrinterDocMax, and the two
        // colours whose buttons are not pressed must stay as they were.
        static_cast<CColorButton*>(page->Control(1068))->click();
        bChecked = true;
        Button(sheet, QDialogButtonBox::Ok)->click();
    });
    // Returns only when the sheet has closed, so the steps given to WhenShown() are done by the
    // time the settings are checked.
    EXPECT_EQ(CPrintFoldersProperties::RunColorsSheet(*settings), IDOK);
    ASSERT_TRUE(bChecked);
    EXPECT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(settings->nPrinterDocMax, -3);
    EXPECT_EQ(settings->nFolderDocMax, 0);
    EXPECT_EQ(settings->crPrinterDocMax, 0x00123456u);
    EXPECT_EQ(settings->crPrinterError, 0x000000FFu);
    EXPECT_EQ(settings->crFolderDocMax, 0x00FF0000u);
}

TEST_F(OptionSheets, ColorsCancelChangesNothing)
{
    WhenShown([&](CPropertySheet& sheet) {
        auto* page = sheet.findChild<CPrintFoldersProperties*>();
        qobject_cast<QLineEdit*>(page->Control(1122))->setText(QStringLiteral("99"));
        Button(sheet, QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(CPrintFoldersProperties::RunColorsSheet(*settings), IDCANCEL);
    // This test never sets the value, so 25 is what new settings start with.
    EXPECT_EQ(settings->nPrinterDocMax, 25);
}

TEST_F(OptionSheets, OptionsShowsTheRestartMessageOnlyOnAChange)
{
    // The message needs both a change and OK. Unticking with OK gives one message and stores
    // FALSE; OK without a change gives none; unticking with Cancel gives none and keeps TRUE.
    struct Case {
        bool bUncheck;
        bool bOk;
        size_t nMessages;
        BOOL bAfter;
    } cases[] = {{true, true, 1, FALSE}, {false, true, 0, TRUE}, {true, false, 0, TRUE}};
    bool bFirst = true;
    for (const Case& c : cases) {
        prompt.messages.clear();
        // Set again in each round, because the first case stores FALSE and the others expect to
        // start from TRUE.
        settings->bEnableErrorTrapping = TRUE;
        WhenShown([&](CPropertySheet& sheet) {
            EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Presslet Options"));
            EXPECT_FALSE(sheet.HasApplyButton());
            EXPECT_EQ(sheet.findChild<QTabWidget*>()->tabText(0),
                      QStringLiteral("Printer Options"));
            auto* page = sheet.findChild<CGeneralOptions*>();
            auto* check = qobject_cast<QCheckBox*>(page->Control(1071));
            ASSERT_NE(check, nullptr);
            EXPECT_TRUE(check->isChecked()) << "starts from the stored value";
            if (bFirst) {
                Shoot(sheet, "options_sheet");
                bFirst = false;
            }
            if (c.bUncheck)
                check->setChecked(false);
            Button(sheet, c.bOk ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        EXPECT_EQ(CGeneralOptions::RunOptionsSheet(*settings), c.bOk ? IDOK : IDCANCEL);
        EXPECT_EQ(prompt.messages.size(), c.nMessages);
        if (c.nMessages) {
            EXPECT_EQ(prompt.messages[0],
                      "You must exit and restart the program for the options to take effect");
        }
        EXPECT_EQ(settings->bEnableErrorTrapping, c.bAfter);
    }
}

TEST_F(OptionSheets, TheAlertsPageStartsFromTheSettingsAndOkStoresItCancelNot)
{
    // Cancel goes first, then OK. Both rounds set the same start values and make the same edits,
    // so any difference in the settings comes from the button alone.
    for (const bool bOk : {false, true}) {
        settings->bAlertPrinterErrors = TRUE;
        settings->bAlertTonerLow = FALSE;
        settings->bAlertJobWaiting = TRUE;
        settings->nAlertJobWaitMinutes = 15;
        settings->bAlertServerDown = TRUE;
        settings->nAlertQuietSeconds = 120;
        settings->sAlertProgram = "/usr/local/bin/page me";
        WhenShown([&](CPropertySheet& sheet) {
            ASSERT_EQ(sheet.GetTabs()->count(), 2);
            EXPECT_EQ(sheet.GetTabs()->tabText(1), QStringLiteral("Alerts"));
            sheet.GetTabs()->setCurrentIndex(1);
            auto* page = sheet.findChild<CAlertOptions*>();
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(page->PrinterErrorsBox()->isChecked());
            EXPECT_FALSE(page->TonerLowBox()->isChecked());
            EXPECT_TRUE(page->TonerLowBox()->isEnabled());
            EXPECT_EQ(page->WaitMinutes()->value(), 15);
            EXPECT_EQ(page->QuietSeconds()->value(), 120);
            EXPECT_EQ(page->ProgramEdit()->text(), QStringLiteral("/usr/local/bin/page me"));
            // The program is chosen, never typed: the box only shows it.
            EXPECT_TRUE(page->ProgramEdit()->isReadOnly());
            if (bOk)
                Shoot(sheet, "options_alerts");
            // Replaces the file chooser. The blank and the semicolon in the path must come back
            // unchanged, so the setting holds a plain path that is neither split nor quoted.
            page->m_fnChooseProgram = [] { return std::string("/opt/alert tool;x"); };
            page->ChooseButton()->click();
            // Has to be ticked before the printer errors box is cleared below, since clearing that
            // one disables this one.
            page->TonerLowBox()->setChecked(true);
            page->JobWaitingBox()->setChecked(false);
            // The minutes can be edited only while the alert they belong to is ticked.
            EXPECT_FALSE(page->WaitMinutes()->isEnabled());
            page->QuietSeconds()->setValue(30);
            page->ServerDownBox()->setChecked(false);
            page->PrinterErrorsBox()->setChecked(false);
            EXPECT_FALSE(page->TonerLowBox()->isEnabled());
            Button(sheet, bOk ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        EXPECT_EQ(CGeneralOptions::RunOptionsSheet(*settings), bOk ? IDOK : IDCANCEL);
        EXPECT_EQ(settings->bAlertPrinterErrors, bOk ? FALSE : TRUE);
        // After OK the tick is stored as TRUE although its box was disabled by then: being
        // disabled doesn't clear it.
        EXPECT_EQ(settings->bAlertTonerLow, bOk ? TRUE : FALSE);
        EXPECT_EQ(settings->bAlertJobWaiting, bOk ? FALSE : TRUE);
        EXPECT_EQ(settings->bAlertServerDown, bOk ? FALSE : TRUE);
        EXPECT_EQ(settings->nAlertQuietSeconds, bOk ? 30 : 120);
        EXPECT_EQ(settings->sAlertProgram, bOk ? "/opt/alert tool;x" : "/usr/local/bin/page me");
        // The alerts apply at once: no restart message for them.
        EXPECT_TRUE(prompt.messages.empty());
    }
    // Clear takes the program away; kept so after the sheet's OK.
    WhenShown([&](CPropertySheet& sheet) {
        auto* page = sheet.findChild<CAlertOptions*>();
        ASSERT_NE(page, nullptr);
        // The path stored by the OK round above is still set here, so Clear has something to
        // remove.
        page->ClearButton()->click();
        Button(sheet, QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(CGeneralOptions::RunOptionsSheet(*settings), IDOK);
    EXPECT_EQ(settings->sAlertProgram, "");
}
