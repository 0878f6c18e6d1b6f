// SPDX-License-Identifier: Apache-2.0
#include "platform/toolkit/CustomizeDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDrag>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/toolkit/SECFrameWnd.h"

namespace {

// Buttons of a group, dragged out as command numbers.
class CButtonList : public QListWidget
{
public:
    // The view mode is set first because it brings its own defaults for flow, wrapping and
    // movement, which the calls after it replace.
    explicit CButtonList(QWidget* parent) : QListWidget(parent)
    {
        // A grid of icons whose selection covers the whole button.
        setViewMode(QListView::ListMode);
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        setMovement(QListView::Static);
        setResizeMode(QListView::Adjust);
        // Has to follow setMovement, because Static movement switches dragging off in Qt.
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
        setSpacing(4);
        // A cell is a little larger than the 36 by 36 size hint that SelectGroup gives each item.
        setGridSize(QSize(44, 40));
        setIconSize(QSize(24, 24));
        setUniformItemSizes(true);
    }

protected:
    void startDrag(Qt::DropActions) override
    {
        QListWidgetItem* item = currentItem();
        if (item == nullptr)
            return;
        auto* md = new QMimeData;
        // The number travels as decimal text, so command 1234 is sent as the four characters
        // "1234"; a drop target has to parse it the same way.
        md->setData(kButtonMimeType, QByteArray::number(item->data(Qt::UserRole).toUInt()));
        auto* drag = new QDrag(this);
        drag->setMimeData(md);
        drag->setPixmap(item->icon().pixmap(iconSize()));
        // Blocks until the button is dropped or the drag is cancelled. A copy action, so the list
        // keeps its item.
        drag->exec(Qt::CopyAction);
    }
};

} // namespace

// The frame's toolbars are in customizing mode from the end of this constructor until done or the
// destructor ends it. The pages are built first, and each fills its lists from the frame as it is
// made.
CCustomizeDialog::CCustomizeDialog(SECFrameWnd* pFrame, const QString& title)
    : QDialog(pFrame), m_pFrame(pFrame)
{
    setObjectName(QStringLiteral("CustomizeDialog"));
    setWindowTitle(title);
    // The frame must stay usable while the dialog is open, since buttons are dragged onto its
    // toolbars.
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_pPages = new QTabWidget(this);
    m_pPages->addTab(MakeToolbarsPage(), tr("Toolbars"));
    m_pPages->addTab(MakeCommandsPage(), tr("Commands"));
    m_pPages->addTab(MakeMenuPage(), tr("Menu"));
    layout->addWidget(m_pPages);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    m_pFrame->ToolBars().SetCustomizing(true);
    resize(460, 360);
}

// Ends customizing for a dialog deleted while still open, which does not pass through done.
CCustomizeDialog::~CCustomizeDialog()
{
    m_pFrame->ToolBars().SetCustomizing(false);
}

// Accepting, rejecting and closing the window all end up here in QDialog, so this one override
// covers them.
void CCustomizeDialog::done(int r)
{
    m_pFrame->ToolBars().SetCustomizing(false);
    QDialog::done(r);
}

QWidget* CCustomizeDialog::MakeToolbarsPage()
{
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    m_pBars = new QListWidget(page);
    m_pBars->setObjectName(QStringLiteral("BarList"));
    row->addWidget(m_pBars, 1);
    auto* col = new QVBoxLayout;
    auto* add = new QPushButton(tr("&New..."), page);
    auto* reset = new QPushButton(tr("&Reset"), page);
    auto* del = new QPushButton(tr("&Delete"), page);
    col->addWidget(add);
    col->addWidget(reset);
    col->addWidget(del);
    col->addStretch();
    row->addLayout(col);
    FillBars();
    // The item holds the bar's object name and the bar is looked up at each change, so a name that
    // no longer finds a bar is passed over.
    connect(m_pBars, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (CDockToolBar* b = m_pFrame->ToolBars().Bar(item->data(Qt::UserRole).toString()))
            b->setVisible(item->checkState() == Qt::Checked);
    });
    connect(add, &QPushButton::clicked, this, [this]() {
        bool ok = false;
        const QString t = QInputDialog::getText(this, tr("New Toolbar"), tr("Toolbar name:"),
                                                QLineEdit::Normal, tr("Custom"), &ok);
        // Cancelling or entering nothing but blanks makes no bar. Otherwise the name is trimmed,
        // so "  My bar " becomes "My bar".
        if (!ok || t.trimmed().isEmpty())
            return;
        m_pFrame->ToolBars().NewUserBar(t.trimmed());
        // The list and the combo box on the Commands page each hold their own copy of the bars, so
        // both are filled again. The combo box is made after this page but exists by the time a
        // click gets here.
        FillBars();
        FillBarBox();
    });
    // Reads the selection at the time of the click; null when no row is current. Both buttons
    // below take a copy of it.
    auto selectedBar = [this]() -> CDockToolBar* {
        QListWidgetItem* item = m_pBars->currentItem();
        return item ? m_pFrame->ToolBars().Bar(item->data(Qt::UserRole).toString()) : nullptr;
    };
    connect(reset, &QPushButton::clicked, this, [this, selectedBar]() {
        if (CDockToolBar* b = selectedBar())
            m_pFrame->ToolBars().ResetBar(b);
    });
    connect(del, &QPushButton::clicked, this, [this, selectedBar]() {
        CDockToolBar* b = selectedBar();
        // Bars the user did not create are left alone; for them there is Reset.
        if (b == nullptr || !m_pFrame->ToolBars().IsUserBar(b))
            return;
        m_pFrame->ToolBars().DeleteUserBar(b);
        // Deleting the item also takes its row out of the list, so FillBars is not needed.
        delete m_pBars->currentItem();
        FillBarBox();
    });
    return page;
}

void CCustomizeDialog::FillBars()
{
    // Setting the check states below would otherwise emit itemChanged, whose handler shows or
    // hides the bars while they are being listed.
    QSignalBlocker block(m_pBars);
    m_pBars->clear();
    for (CDockToolBar* b : m_pFrame->ToolBars().Bars()) {
        auto* item = new QListWidgetItem(b->windowTitle(), m_pBars);
        item->setData(Qt::UserRole, b->objectName());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Asks whether the bar would show if the frame did, so a hidden frame does not make its
        // bars look switched off.
        item->setCheckState(b->isVisibleTo(m_pFrame) ? Qt::Checked : Qt::Unchecked);
    }
}

QWidget* CCustomizeDialog::MakeCommandsPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* hint = new QLabel(tr("Drag a button onto a toolbar. Drag a toolbar button off its bar "
                               "to remove it."),
                            page);
    hint->setWordWrap(true);
    v->addWidget(hint);
    auto* row = new QHBoxLayout;
    m_pGroups = new QListWidget(page);
    m_pGroups->setObjectName(QStringLiteral("GroupList"));
    m_pGroups->setMaximumWidth(150);
    for (const CButtonGroup& g : m_pFrame->ToolBars().Groups())
        m_pGroups->addItem(g.m_sName);
    m_pButtons = new CButtonList(page);
    m_pButtons->setObjectName(QStringLiteral("ButtonList"));
    row->addWidget(m_pGroups);
    row->addWidget(m_pButtons, 1);
    v->addLayout(row, 1);
    auto* addRow = new QHBoxLayout;
    m_pBarBox = new QComboBox(page);
    auto* addButton = new QPushButton(tr("&Add to toolbar"), page);
    addRow->addWidget(new QLabel(tr("Toolbar:"), page));
    addRow->addWidget(m_pBarBox, 1);
    addRow->addWidget(addButton);
    v->addLayout(addRow);
    FillBarBox();
    connect(m_pGroups, &QListWidget::currentRowChanged, this, &CCustomizeDialog::SelectGroup);
    connect(addButton, &QPushButton::clicked, this, &CCustomizeDialog::AddSelectedButton);
    // Done after the connection and after the button list exists, because this first selection is
    // what fills that list through SelectGroup.
    if (m_pGroups->count() > 0)
        m_pGroups->setCurrentRow(0);
    return page;
}

void CCustomizeDialog::FillBarBox()
{
    // Filling the box again loses the choice made in it, and the first bar becomes current.
    m_pBarBox->clear();
    for (CDockToolBar* b : m_pFrame->ToolBars().Bars())
        m_pBarBox->addItem(b->windowTitle(), b->objectName());
}

// Fills the button list for one group. Qt reports row -1 when no group is current; the list is
// then left empty.
void CCustomizeDialog::SelectGroup(int nIndex)
{
    m_pButtons->clear();
    const auto& groups = m_pFrame->ToolBars().Groups();
    if (nIndex < 0 || nIndex >= static_cast<int>(groups.size()))
        return;
    for (UINT id : groups[static_cast<size_t>(nIndex)].m_ids) {
        // A 0 stands for no command, so it gets no button.
        if (id == 0)
            continue;
        const CCommandInfo info = m_pFrame->Binder().Info(id);
        auto* item = new QListWidgetItem(info.m_icon, QString(), m_pButtons);
        item->setSizeHint(QSize(36, 36));
        item->setToolTip(info.m_sTip.isEmpty() ? info.m_sButtonText : info.m_sTip);
        item->setStatusTip(info.m_sPrompt);
        item->setData(Qt::UserRole, id);
        // Without an icon the button would be blank, so its text stands in.
        if (info.m_icon.isNull())
            item->setText(info.m_sButtonText);
    }
    if (m_pButtons->count() > 0)
        m_pButtons->setCurrentRow(0);
    // Brings the group list into line when the call did not come from it. This makes the signal
    // call SelectGroup once more, and that call finds the rows equal and stops there.
    if (m_pGroups->currentRow() != nIndex)
        m_pGroups->setCurrentRow(nIndex);
}

void CCustomizeDialog::AddSelectedButton()
{
    QListWidgetItem* item = m_pButtons->currentItem();
    CDockToolBar* bar = m_pFrame->ToolBars().Bar(m_pBarBox->currentData().toString());
    if (item == nullptr || bar == nullptr)
        return;
    bar->InsertButton(item->data(Qt::UserRole).toUInt(), -1);
    // The chosen bar may be hidden, and the new button would then not be seen.
    bar->show();
}

QWidget* CCustomizeDialog::MakeMenuPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel(tr("Menus shown on the menu bar:"), page));
    m_pPopups = new QListWidget(page);
    m_pPopups->setObjectName(QStringLiteral("PopupList"));
    // Row i stands for popup i, and the handler below passes the row back as the popup's index, so
    // this list must not be sorted or have rows left out.
    for (int i = 0; i < m_pFrame->MenuBarPopupCount(); ++i) {
        QString t = m_pFrame->PopupTitle(i);
        // Drops the mnemonic mark, so "&File" is listed as "File".
        t.remove('&');
        auto* item = new QListWidgetItem(t, m_pPopups);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_pFrame->IsPopupHidden(i) ? Qt::Unchecked : Qt::Checked);
    }
    v->addWidget(m_pPopups, 1);
    auto* reset = new QPushButton(tr("Reset &Menu"), page);
    v->addWidget(reset, 0, Qt::AlignLeft);
    // Connected after the list is filled, so setting the first check marks does not call
    // SetPopupHidden.
    connect(m_pPopups, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        m_pFrame->SetPopupHidden(m_pPopups->row(item), item->checkState() != Qt::Checked);
    });
    connect(reset, &QPushButton::clicked, this, [this]() {
        // Ticking a row that was off emits itemChanged, and the handler above then shows that
        // popup again. Rows already ticked do not change and emit nothing.
        for (int i = 0; i < m_pPopups->count(); ++i)
            m_pPopups->item(i)->setCheckState(Qt::Checked);
    });
    return page;
}
