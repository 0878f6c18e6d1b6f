// SPDX-License-Identifier: Apache-2.0
#include "platform/toolkit/ToolBarManager.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>

#include "platform/framework/WinApp.h"
#include "platform/toolkit/CommandBinder.h"

namespace {

// Keeps the frame's toolbars as plain lists of command numbers, with 0 for a separator, and
// rebuilds a bar's actions whenever its list changes. While customising is on, a bar filters the
// mouse events of its own buttons, turns a press and move into a drag that carries the command
// number, and takes such drags as drops. The manager creates the bars, remembers the default lists
// for resetting and stores lists, titles and layout in the profile. Default bars must be defined
// before the state is loaded, because loading creates only user bars.
QString JoinIds(const std::vector<UINT>& ids)
{
    QStringList parts;
    for (UINT id : ids)
        parts << QString::number(id);
    return parts.join(',');
}

// Parts that aren't numbers or exceed 0xFFFF are dropped and the rest kept: "32,0,x,70000" gives
// 32 and 0. The zero must survive, as it stands for a separator.
std::vector<UINT> SplitIds(const QString& s)
{
    std::vector<UINT> ids;
    for (const QString& p : s.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint v = p.trimmed().toUInt(&ok);
        if (ok && v <= 0xFFFF)
            ids.push_back(v);
    }
    return ids;
}

// The number travels as decimal text. The id means something only when the result is true.
bool ReadDraggedId(const QMimeData* md, UINT& id)
{
    if (md == nullptr || !md->hasFormat(kButtonMimeType))
        return false;
    bool ok = false;
    id = QString::fromLatin1(md->data(kButtonMimeType)).toUInt(&ok);
    return ok;
}

} // namespace

CDockToolBar::CDockToolBar(const QString& title, CCommandBinder* pBinder, QWidget* parent)
    : QToolBar(title, parent), m_pBinder(pBinder)
{
    setAllowedAreas(Qt::AllToolBarAreas);
    setFloatable(true);
    setMovable(true);
    setAcceptDrops(true);
}

void CDockToolBar::SetButtons(const std::vector<UINT>& ids)
{
    m_buttons = ids;
    Rebuild();
}

// An index outside the list, such as -1, appends the button.
void CDockToolBar::InsertButton(UINT nID, int index)
{
    if (index < 0 || index > static_cast<int>(m_buttons.size()))
        index = static_cast<int>(m_buttons.size());
    m_buttons.insert(m_buttons.begin() + index, nID);
    Rebuild();
}

void CDockToolBar::RemoveButtonAt(int index)
{
    if (index < 0 || index >= static_cast<int>(m_buttons.size()))
        return;
    m_buttons.erase(m_buttons.begin() + index);
    Rebuild();
}

// Makes the actions match m_buttons one for one, separators included. IndexAt, the drop and the
// event filter rely on this, since they use an action's position as an index into m_buttons.
void CDockToolBar::Rebuild()
{
    const QList<QAction*> old = actions();
    clear();
    for (QAction* a : old)
        if (a->parent() == this)
            a->deleteLater();
    for (UINT id : m_buttons) {
        if (id == 0)
            addSeparator();
        else
            addAction(m_pBinder->NewButtonAction(id, this));
    }
    if (m_bCustomizing)
        SetCustomizing(true);
    m_pBinder->Update(actions());
    emit ButtonsChanged();
}

void CDockToolBar::SetCustomizing(bool bOn)
{
    m_bCustomizing = bOn;
    for (QAction* a : actions()) {
        if (QWidget* w = widgetForAction(a)) {
            w->removeEventFilter(this);
            if (bOn)
                w->installEventFilter(this);
        }
    }
}

// Gives the insertion place for a point: before the first button whose middle lies beyond it, or
// the end. With two buttons 24 pixels wide from x = 0, the middles are 11 and 35, so x = 20 gives
// 1, between them.
int CDockToolBar::IndexAt(const QPoint& pos) const
{
    const QList<QAction*> acts = actions();
    for (int i = 0; i < acts.size(); ++i) {
        QWidget* w = widgetForAction(acts[i]);
        if (w == nullptr)
            continue;
        const QRect r = w->geometry();
        if (orientation() == Qt::Horizontal ? pos.x() < r.center().x() : pos.y() < r.center().y())
            return i;
    }
    return static_cast<int>(acts.size());
}

void CDockToolBar::dragEnterEvent(QDragEnterEvent* e)
{
    UINT id = 0;
    if (m_bCustomizing && ReadDraggedId(e->mimeData(), id))
        e->acceptProposedAction();
    else
        e->ignore();
}

void CDockToolBar::dragMoveEvent(QDragMoveEvent* e)
{
    UINT id = 0;
    if (m_bCustomizing && ReadDraggedId(e->mimeData(), id))
        e->acceptProposedAction();
    else
        e->ignore();
}

void CDockToolBar::dropEvent(QDropEvent* e)
{
    UINT id = 0;
    if (!m_bCustomizing || !ReadDraggedId(e->mimeData(), id)) {
        e->ignore();
        return;
    }
    int index = IndexAt(e->position().toPoint());
    // A button moved along its own bar leaves its old place.
    if (e->source() == this && m_nPressIndex >= 0) {
        // The index was counted with the dragged button still in place. With A B C D, dragging A
        // to just before C gives 2; once A is gone that place is 1, and the result is B A C D.
        if (index > m_nPressIndex)
            --index;
        // Erased directly rather than through RemoveButtonAt, so the bar is rebuilt once, by
        // InsertButton below.
        m_buttons.erase(m_buttons.begin() + m_nPressIndex);
        // Also tells the event filter, still waiting in the drag, that the move is done and
        // nothing is left to remove.
        m_nPressIndex = -1;
        e->setDropAction(Qt::CopyAction);
    } else {
        e->setDropAction(Qt::CopyAction);
    }
    InsertButton(id, index);
    e->accept();
}

// Outside customising the buttons work as usual. During it, presses, releases and double clicks
// are swallowed so that a click can't run a command. A press records the button's index, a move
// beyond the drag distance starts the drag, and a release forgets the index.
bool CDockToolBar::eventFilter(QObject* watched, QEvent* e)
{
    if (!m_bCustomizing)
        return QToolBar::eventFilter(watched, e);
    auto* w = qobject_cast<QWidget*>(watched);
    if (w == nullptr)
        return false;
    if (e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        m_pressPos = me->globalPosition().toPoint();
        m_nPressIndex = -1;
        const QList<QAction*> acts = actions();
        for (int i = 0; i < acts.size(); ++i)
            if (widgetForAction(acts[i]) == w)
                m_nPressIndex = i;
        return true;
    }
    if (e->type() == QEvent::MouseMove && m_nPressIndex >= 0) {
        auto* me = static_cast<QMouseEvent*>(e);
        if ((me->globalPosition().toPoint() - m_pressPos).manhattanLength() <
            QApplication::startDragDistance())
            return true;
        // A copy is kept because exec() returns only when the drag is over, and a drop on this
        // same bar resets m_nPressIndex meanwhile. Comparing the two afterwards shows whether the
        // drop did the move.
        const int index = m_nPressIndex;
        const UINT id = m_buttons[static_cast<size_t>(index)];
        auto* md = new QMimeData;
        md->setData(kButtonMimeType, QByteArray::number(id));
        auto* drag = new QDrag(this);
        drag->setMimeData(md);
        if (auto* tb = qobject_cast<QToolButton*>(w))
            drag->setPixmap(tb->icon().pixmap(iconSize()));
        const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction);
        // Dropped anywhere but on a bar: the button is taken off. A move
        // along this bar was handled by the drop.
        if (m_nPressIndex == index) {
            m_nPressIndex = -1;
            // A drop on another bar reports a copy, and that bar has added the button by now;
            // removing it here turns the copy into a move. Ignored means that nothing accepted it.
            if (result == Qt::IgnoreAction || result == Qt::CopyAction)
                RemoveButtonAt(index);
        }
        return true;
    }
    if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonDblClick) {
        m_nPressIndex = -1;
        return true;
    }
    return false;
}

CToolBarManager::CToolBarManager(QMainWindow* pFrame, CCommandBinder* pBinder)
    : QObject(pFrame), m_pFrame(pFrame), m_pBinder(pBinder)
{
}

CDockToolBar* CToolBarManager::MakeBar(const QString& objectName, const QString& title)
{
    auto* bar = new CDockToolBar(title, m_pBinder, m_pFrame);
    bar->setObjectName(objectName);
    return bar;
}

// The list is also recorded in m_defaults, which is what ResetBar restores and what tells a
// default bar from a user's. The object name must be unique, as lookup and the saved state go by
// it.
CDockToolBar* CToolBarManager::DefineDefaultBar(const QString& objectName, const QString& title,
                                                const std::vector<UINT>& ids, Qt::ToolBarArea area)
{
    CDockToolBar* bar = MakeBar(objectName, title);
    bar->SetButtons(ids);
    m_defaults.push_back({objectName, ids});
    m_pFrame->addToolBar(area, bar);
    return bar;
}

void CToolBarManager::DefineGroup(const QString& name, const std::vector<UINT>& ids)
{
    m_groups.push_back({name, ids});
}

std::vector<CDockToolBar*> CToolBarManager::Bars() const
{
    std::vector<CDockToolBar*> out;
    for (CDockToolBar* b :
         m_pFrame->findChildren<CDockToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        out.push_back(b);
    return out;
}

CDockToolBar* CToolBarManager::Bar(const QString& objectName) const
{
    for (CDockToolBar* b : Bars())
        if (b->objectName() == objectName)
            return b;
    return nullptr;
}

bool CToolBarManager::IsUserBar(const CDockToolBar* pBar) const
{
    for (const DefaultBar& d : m_defaults)
        if (d.m_sName == pBar->objectName())
            return false;
    return true;
}

// Counts on until a name is free, so a bar restored from the profile is never doubled. Customising
// is turned on at once so that the empty bar can take drops straight away.
CDockToolBar* CToolBarManager::NewUserBar(const QString& title)
{
    QString name;
    do {
        name = QStringLiteral("UserBar%1").arg(m_nNextUserBar++);
    } while (Bar(name) != nullptr);
    CDockToolBar* bar = MakeBar(name, title);
    m_pFrame->addToolBar(Qt::TopToolBarArea, bar);
    bar->SetCustomizing(true);
    bar->show();
    return bar;
}

// Default bars are refused; they can be hidden or reset but not deleted here.
void CToolBarManager::DeleteUserBar(CDockToolBar* pBar)
{
    if (pBar == nullptr || !IsUserBar(pBar))
        return;
    m_pFrame->removeToolBar(pBar);
    pBar->deleteLater();
}

// A user bar has no recorded list and is left unchanged.
void CToolBarManager::ResetBar(CDockToolBar* pBar)
{
    for (const DefaultBar& d : m_defaults)
        if (d.m_sName == pBar->objectName())
            pBar->SetButtons(d.m_ids);
}

void CToolBarManager::SetCustomizing(bool bOn)
{
    for (CDockToolBar* b : Bars())
        b->SetCustomizing(bOn);
}

// Each bar gets two keys, for example "Bar.UserBar1" for its numbers and "Title.UserBar1" for its
// title; "Bars" lists the names so that LoadState knows which keys to read.
void CToolBarManager::SaveState(const CWinApp& app, const char* section) const
{
    QStringList names;
    for (CDockToolBar* b : Bars()) {
        names << b->objectName();
        const QByteArray key = ("Bar." + b->objectName()).toUtf8();
        app.WriteProfileString(section, key.constData(),
                               JoinIds(b->Buttons()).toUtf8().constData());
        const QByteArray titleKey = ("Title." + b->objectName()).toUtf8();
        app.WriteProfileString(section, titleKey.constData(),
                               b->windowTitle().toUtf8().constData());
    }
    app.WriteProfileString(section, "Bars", names.join(',').toUtf8().constData());
    app.WriteProfileString(section, "Layout", m_pFrame->saveState().toBase64().constData());
}

void CToolBarManager::LoadState(const CWinApp& app, const char* section)
{
    const QString names = QString::fromStdString(app.GetProfileString(section, "Bars", ""));
    if (names.isEmpty())
        return;
    for (const QString& name : names.split(',', Qt::SkipEmptyParts)) {
        CDockToolBar* bar = Bar(name);
        if (bar == nullptr) {
            // An unknown name is recreated only if it is a user bar; a default bar that the
            // program no longer defines is skipped.
            if (!name.startsWith(QLatin1String("UserBar")))
                continue;
            const QByteArray titleKey = ("Title." + name).toUtf8();
            const QString title =
                QString::fromStdString(app.GetProfileString(section, titleKey.constData(), ""));
            bar = MakeBar(name, title);
            m_pFrame->addToolBar(Qt::TopToolBarArea, bar);
            // Keeps new names clear of restored ones: "UserBar3" gives 3 after its seven letters,
            // so the next number is at least 4.
            m_nNextUserBar = std::max(m_nNextUserBar, name.mid(7).toInt() + 1);
        }
        const QByteArray key = ("Bar." + name).toUtf8();
        // The default value marks a missing key. An empty string is a valid entry, a bar with all
        // its buttons removed, and must not be taken for a missing one.
        const std::string ids = app.GetProfileString(section, key.constData(), "\x01");
        if (ids != "\x01")
            bar->SetButtons(SplitIds(QString::fromStdString(ids)));
    }
    // Comes last, because restoreState finds bars by object name and can place only those that
    // exist by then.
    const std::string layout = app.GetProfileString(section, "Layout", "");
    if (!layout.empty())
        m_pFrame->restoreState(QByteArray::fromBase64(QByteArray::fromStdString(layout)));
}
