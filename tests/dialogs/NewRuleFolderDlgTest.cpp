// SPDX-License-Identifier: Apache-2.0
// "New Rule Folder": the name follows the rule until the user types one,
// the text is asked for only by the rules that need it, and OK is refused
// without it.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <gtest/gtest.h>

#include "dialogs/NewRuleFolderDlg.h"
#include "tests/support/WidgetApp.h"

namespace {

void Shoot(QWidget& w, const char* name)
{
    const QByteArray dir = qgetenv("PRESSLET_SCREENSHOT");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    const QString base = QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name));
    EXPECT_TRUE(w.grab().save(base + QStringLiteral("_100.png")));
    QPixmap big(w.size() * 2);
    big.setDevicePixelRatio(2.0);
    w.render(&big);
    EXPECT_TRUE(big.save(base + QStringLiteral("_200.png")));
}

} // namespace

TEST(NewRuleFolderDlg, TheNameFollowsTheRuleAndOkWantsTheTextARuleNeeds)
{
    viewtest::WidgetApp("new_rule_folder_test");
    CNewRuleFolderDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("New Rule Folder"));
    ASSERT_EQ(dlg.Kinds()->count(), 4);
    EXPECT_EQ(dlg.Kinds()->itemText(0), QStringLiteral("Printers not ready"));
    EXPECT_EQ(dlg.Kinds()->itemText(1), QStringLiteral("Printers with jobs"));
    EXPECT_EQ(dlg.Kinds()->itemText(2), QStringLiteral("Printers of server ..."));
    EXPECT_EQ(dlg.Kinds()->itemText(3),
              QStringLiteral("Printers whose name or comment contains ..."));
    EXPECT_EQ(dlg.NameEdit()->text(), QStringLiteral("Printers not ready"));
    EXPECT_FALSE(dlg.ArgumentEdit()->isEnabled());

    dlg.Kinds()->setCurrentIndex(2);
    EXPECT_TRUE(dlg.ArgumentEdit()->isEnabled());
    dlg.ArgumentEdit()->setText(QStringLiteral("ATLAS"));
    EXPECT_EQ(dlg.NameEdit()->text(), QStringLiteral("Printers of server ATLAS"));
    Shoot(dlg, "new_rule_folder");
    // Without the text there is no rule: OK keeps the dialog open.
    dlg.ArgumentEdit()->clear();
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);

    // A name of the user's own stays when the rule changes.
    dlg.Kinds()->setCurrentIndex(3);
    dlg.ArgumentEdit()->setText(QStringLiteral("laser"));
    dlg.NameEdit()->setText(QStringLiteral("Lasers"));
    dlg.ArgumentEdit()->setText(QStringLiteral(" Laser "));
    EXPECT_EQ(dlg.NameEdit()->text(), QStringLiteral("Lasers"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.m_rule.m_eKind, CFolderRule::RULE_NAME_CONTAINS);
    EXPECT_EQ(dlg.m_rule.m_sArgument, "Laser");
    EXPECT_EQ(dlg.m_sName, "Lasers");
}
