// SPDX-License-Identifier: Apache-2.0
#include "platform/toolkit/MenuKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <vector>

namespace {

// Watches a menu's key presses and steps in only when a typed letter belongs to a greyed item.
// SkipGreyedMnemonics installs one filter per menu, and the filter sorts the visible items with
// that letter into enabled and greyed. It then swallows the key, runs the one enabled item or
// moves the highlight; a false return leaves the key to QMenu.
class CMnemonicFilter : public QObject
{
public:
    explicit CMnemonicFilter(QMenu* pMenu) : QObject(pMenu), m_pMenu(pMenu) {}

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o != m_pMenu || e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        if ((mods & ~(Qt::AltModifier | Qt::ShiftModifier)) != 0 || k->text().size() != 1)
            return false;
        const QChar c = k->text().at(0).toUpper();
        if (!c.isLetterOrNumber())
            return false;
        std::vector<QAction*> enabled;
        bool bGreyedClash = false;
        for (QAction* a : m_pMenu->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            const QKeySequence seq = QKeySequence::mnemonic(a->text());
            // The mnemonic of "&Save" is Alt+S; the mask strips the modifier bits and leaves 0x53,
            // the code of the upper-case S.
            if (seq.isEmpty() || (seq[0].toCombined() & 0xffff) != int(c.unicode()))
                continue;
            if (a->isEnabled())
                enabled.push_back(a);
            else
                bGreyedClash = true;
        }
        if (!bGreyedClash)
            return false;
        // Only greyed items have this letter, so the key is used up with no effect.
        if (enabled.empty())
            return true;
        if (enabled.size() == 1) {
            m_pMenu->setActiveAction(enabled.front());
            // Return runs the item, or opens it when it is a submenu.
            QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // This event passes through the same filter, which lets it by because it has no text.
            QApplication::sendEvent(m_pMenu, &ret);
            return true;
        }
        size_t next = 0;
        for (size_t i = 0; i < enabled.size(); ++i)
            if (enabled[i] == m_pMenu->activeAction())
                next = (i + 1) % enabled.size();
        // With no match highlighted the first is taken, and after the last one the highlight wraps
        // to the first.
        m_pMenu->setActiveAction(enabled[next]);
        return true;
    }

private:
    QMenu* m_pMenu;
};

} // namespace

void SkipGreyedMnemonics(QMenu* pMenu)
{
    // A menu shown again keeps its one filter.
    static const char kMark[] = "presslet-skip-greyed-mnemonics";
    if (pMenu == nullptr || pMenu->property(kMark).toBool())
        return;
    pMenu->setProperty(kMark, true);
    pMenu->installEventFilter(new CMnemonicFilter(pMenu));
}
