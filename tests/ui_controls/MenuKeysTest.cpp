// SPDX-License-Identifier: Apache-2.0
// Letters in the program's context menus skip greyed items.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QtTest>

#include "ui/controls/MenuSpawn.h"

namespace {
void Press(QWidget* w, Qt::Key key, const char* text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
    QApplication::sendEvent(w, &press);
}
} // namespace

class MenuKeysTest : public QObject
{
    Q_OBJECT

private slots:
    // A printer's popup with a greyed "D&ocument Defaults..." above "S&ort":
    // O must still reach the sort submenu, and a second showing of the same
    // menu behaves the same.
    void greyedItemDoesNotSwallowTheLetter()
    {
        QMenu menu;
        QAction* defaults = menu.addAction("D&ocument Defaults...");
        defaults->setEnabled(false);
        QMenu* sort = menu.addMenu("S&ort");
        QAction* byName = sort->addAction("By &Name");
        menu.addAction("&Properties...");
        for (int round = 0; round < 2; ++round) {
            // Keys go to whichever popup is open: first O, then N.
            QTimer::singleShot(100, [&]() {
                Press(&menu, Qt::Key_O, "o");
                QTimer::singleShot(300, [&]() {
                    QWidget* open = QApplication::activePopupWidget();
                    QVERIFY2(open == sort, open ? open->metaObject()->className() : "none");
                    Press(open, Qt::Key_N, "n");
                });
            });
            QTimer::singleShot(3000, [&]() { menu.close(); }); // hang guard
            CMenuSpawn spawn;
            QAction* chosen = spawn.TrackPopupMenu(&menu, QPoint(10, 10));
            QCOMPARE(chosen, byName);
        }
    }
};

QTEST_MAIN(MenuKeysTest)
#include "MenuKeysTest.moc"
