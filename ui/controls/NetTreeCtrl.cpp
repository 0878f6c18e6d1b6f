// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/NetTreeCtrl.h"

#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>

#include "app/AppServices.h"
#include "platform/win32/MprServers.h"
#include "platform/win32/SpoolerBackend.h"
#include "ui/controls/NetEnumTask.h"
#include "ui/controls/NetImages.h"
#include "ui/controls/WaitDialog.h"

// Shows the network as a tree that is filled level by level when a node is opened. Expanding a row
// leads through OnExpanded and ExpandNode to RunTask, which enumerates on a worker, and Insert
// then hands the answer to the node and the model. Since the wait runs an event loop, other slots
// can be entered meanwhile; m_bBusy marks that time and the entry points test it. Refill starts
// again from an empty root when the tree owns it, so node pointers must not be kept across it.
// Changes to the list of named servers end in a Refill.
CNetTreeCtrl::CNetTreeCtrl(QWidget* parent, CNetResource* root) : QTreeView(parent)
{
    if (!root) {
        m_pOwnRoot = std::make_unique<CNetResource>();
        root = m_pOwnRoot.get();
    }
    m_pRoot = root;
    m_pModel = new CNetTreeModel(this);
    m_pModel->SetImages(&NetImage);
    m_pModel->SetRoot(m_pRoot);
    setModel(m_pModel);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    m_connect = [](const std::string& resource) { return TolvConnect(resource); };
    // Enumeration waits in a loop of its own: start it after the view has
    // finished its expansion.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        // The index is used one turn of the event loop later. A persistent one follows rows
        // inserted or removed until then, and turns invalid if its own row goes.
        QPersistentModelIndex keep(index);
        QTimer::singleShot(0, this, [this, keep] {
            if (keep.isValid())
                OnExpanded(keep);
        });
    });
    // This has to come after setModel, which gives the view a new selection model; a connection
    // made earlier would not reach it.
    connect(
        selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) { emit selectedNodeChanged(m_pModel->Node(current)); });
}

CNetTreeCtrl::~CNetTreeCtrl() = default;

void CNetTreeCtrl::SetCheckBoxes(bool bCheckBoxes)
{
    m_pModel->SetCheckBoxes(bCheckBoxes);
    viewport()->update();
}

void CNetTreeCtrl::SetConnector(std::function<DWORD(const std::string&)> connect)
{
    m_connect = std::move(connect);
}

void CNetTreeCtrl::SetImages(std::function<QIcon(int)> images)
{
    m_pModel->SetImages(std::move(images));
    viewport()->update();
}

bool CNetTreeCtrl::RunTask(CNetResource* node, DWORD flags, CNetEnumTask::Result& result)
{
    m_bBusy = true;
    // The root stands for no network resource of its own, so it is passed as null, which asks for
    // the top level.
    result = CNetEnumTask::Run(node == m_pRoot ? nullptr : node, flags, m_pWait, this);
    m_bBusy = false;
    // False means only that the wait was cancelled. An enumeration that failed still returns true,
    // with the error in result.dwError.
    return !result.bCancelled;
}

void CNetTreeCtrl::Insert(CNetResource* node, CNetEnumTask::Result& result)
{
    // Taken before Adopt, the count tells the model where the new children begin: 0 for a node
    // that had none, 3 for one that had three. The result's children are moved out, so it is spent
    // afterwards.
    const std::size_t first = node->GetChildren().size();
    node->Adopt(std::move(result.children), result.dwError);
    m_pModel->InsertChildren(node, first);
    // What the hint lines say may have changed with this answer.
    viewport()->update();
}

bool CNetTreeCtrl::Enumerate(CNetResource* node, DWORD flags)
{
    CNetEnumTask::Result r;
    if (!RunTask(node, flags, r))
        return false;
    Insert(node, r);
    return true;
}

bool CNetTreeCtrl::FillTopLevel()
{
    // True also when nothing was done, either because the level is there already or because
    // another enumeration is running. Only a cancelled wait gives false, and since nothing is
    // adopted then, a later call asks again.
    if (m_pRoot->IsEnumerated() || m_bBusy)
        return true;
    return Enumerate(m_pRoot, CNetResource::kAddLocal);
}

bool CNetTreeCtrl::Refill()
{
    if (m_bBusy)
        return false;
    const bool bCheckBoxes = m_pModel->HasCheckBoxes();
    // The model lets go of the old root before it is destroyed below; otherwise it would hold
    // pointers to freed nodes. Callers holding nodes of an owned root lose them here too.
    m_pModel->SetRoot(nullptr);
    if (m_pOwnRoot) {
        m_pOwnRoot = std::make_unique<CNetResource>();
        m_pRoot = m_pOwnRoot.get();
    }
    m_pModel->SetCheckBoxes(bCheckBoxes);
    m_pModel->SetRoot(m_pRoot);
    return FillTopLevel();
}

bool CNetTreeCtrl::ExpandNode(CNetResource* node)
{
    if (!node || node == m_pRoot)
        return FillTopLevel();
    // These need no enumeration: the node already has its answer, or it is a printer, which is not
    // asked for children.
    if (node->IsEnumerated() || node->IsSharedPrinter())
        return true;
    if (m_bBusy)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CNetEnumTask::Result r;
    bool ok = RunTask(node, 0, r);
    // A server that refuses is connected to (the store may ask for
    // credentials, here on this thread) and asked once more. The tree takes
    // the last answer only, so the item never shows as empty in between.
    if (ok && (r.dwError == ERROR_ACCESS_DENIED || r.dwError == ERROR_LOGON_FAILURE) &&
        node->lpRemoteName && m_connect) {
        // The wait cursor is lifted while connecting, since a prompt may be shown. Override
        // cursors stack, so each set needs its own restore, and the one set again below is undone
        // after this block.
        QApplication::restoreOverrideCursor();
        const DWORD connected = m_connect(*node->lpRemoteName);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // If connecting fails, the first answer with its error is kept and inserted. If it
        // succeeds but the second wait is cancelled, ok turns false and nothing is inserted.
        if (connected == 0) {
            CNetEnumTask::Result again;
            ok = RunTask(node, 0, again);
            if (ok)
                r = std::move(again);
        }
    }
    QApplication::restoreOverrideCursor();
    if (ok)
        Insert(node, r);
    const QModelIndex index = m_pModel->IndexOf(node);
    // A cancelled node is closed again, so that the user's next expand signals and starts a new
    // try.
    if (index.isValid() && !ok)
        collapse(index);
    return ok;
}

void CNetTreeCtrl::OnExpanded(const QModelIndex& index)
{
    CNetResource* node = m_pModel->Node(index);
    // The node may have been filled since the signal was queued. Collect, for one, fills a node
    // before it calls expand, and the late call then ends here.
    if (!node || node->IsEnumerated())
        return;
    if (m_bBusy) {
        // One enumeration at a time; this one is tried on the next expand.
        collapse(index);
        return;
    }
    ExpandNode(node);
}

bool CNetTreeCtrl::CollectCheckedPrinters(std::vector<std::string>& list)
{
    // False means that a wait was cancelled or could not start. The list may by then hold printers
    // found earlier, so the caller should not use it as complete.
    if (!FillTopLevel())
        return false;
    // Copies: expanding inserts rows into the lists being walked.
    const std::vector<CNetResource*> top = m_pModel->Rows(m_pRoot);
    for (CNetResource* node : top)
        if (!Collect(node, list))
            return false;
    return true;
}

bool CNetTreeCtrl::Collect(CNetResource* node, std::vector<std::string>& list)
{
    // An unchecked branch is skipped whole, without asking the network about it.
    if (m_pModel->StateImage(node) == CNetTreeModel::STATE_UNCHECKED)
        return true;
    if (node->IsSharedPrinter()) {
        if (node->m_bChecked)
            list.push_back(node->PrinterName());
        return true;
    }
    if (!node->IsEnumerated()) {
        // A checked branch that was never opened has no printer nodes yet, so it is enumerated
        // first. An enumeration that ends in an error does not stop the walk; it goes on with
        // whatever rows the node has.
        if (!ExpandNode(node))
            return false;
        const QModelIndex index = m_pModel->IndexOf(node);
        if (index.isValid() && !m_pModel->Rows(node).empty())
            expand(index);
    }
    const std::vector<CNetResource*> children = m_pModel->Rows(node);
    for (CNetResource* child : children)
        if (!Collect(child, list))
            return false;
    return true;
}

CNetResource* CNetTreeCtrl::SelectedNode() const
{
    return m_pModel->Node(currentIndex());
}

void CNetTreeCtrl::SelectNode(CNetResource* node)
{
    const QModelIndex index = m_pModel->IndexOf(node);
    if (index.isValid())
        setCurrentIndex(index);
}

CNetResource* CNetTreeCtrl::FindChild(CNetResource* parent, const std::string& text) const
{
    // Looks only at the direct rows the model has now and enumerates nothing. The text must match
    // exactly, and the first match wins.
    for (CNetResource* node : m_pModel->Rows(parent ? parent : m_pRoot))
        if (node->DisplayText() == text)
            return node;
    return nullptr;
}

namespace {

// The server name a node stands for ("host:port" of "\\\\host:port"), or empty.
std::string ServerOf(const CNetResource* node)
{
    // Null, other kinds of node and servers without a remote name all give an empty string, so
    // callers need no check of their own.
    if (!node || node->dwDisplayType != RESOURCEDISPLAYTYPE_SERVER || !node->lpRemoteName)
        return std::string();
    return presslet::win32::NormalizeServerName(*node->lpRemoteName);
}

} // namespace

bool CNetTreeCtrl::NamedServersOffered()
{
    auto* backend = presslet::spooler::ActiveBackend();
    // The backend is tested first, as there may be none active; the answer is then false.
    return backend && std::string(backend->Name()) == "ipp";
}

bool CNetTreeCtrl::IsNamedServer(const CNetResource* node)
{
    const std::string server = ServerOf(node);
    if (server.empty())
        return false;
    for (const auto& s : presslet::win32::NamedServers())
        if (s == server)
            return true;
    return false;
}

void CNetTreeCtrl::EnableServerMenu()
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu's commands refill the tree, which Refill turns down while an enumeration runs,
        // so no menu is offered then.
        if (m_bBusy)
            return;
        // The caller owns the menu. Freed here once closed, it does not pile up as a child of the
        // tree with each right click.
        std::unique_ptr<QMenu> menu(MakeServerMenu(m_pModel->Node(indexAt(pos))));
        menu->exec(viewport()->mapToGlobal(pos));
    });
}

QMenu* CNetTreeCtrl::MakeServerMenu(CNetResource* node)
{
    auto* menu = new QMenu(this);
    QAction* add = menu->addAction(tr("Add Server..."));
    QAction* remove = menu->addAction(tr("Remove Server"));
    menu->addSeparator();
    QAction* refresh = menu->addAction(tr("Refresh"));
    add->setEnabled(NamedServersOffered());
    remove->setEnabled(NamedServersOffered() && IsNamedServer(node));
    // Queued: the menu is gone before the tree is filled again.
    connect(add, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, [this] { AddServer(); }); });
    // The name is copied, not the node: by the time the queued call runs, a refill may have
    // destroyed the node.
    const std::string server = ServerOf(node);
    connect(remove, &QAction::triggered, this, [this, server] {
        QTimer::singleShot(0, this, [this, server] {
            if (presslet::win32::RemoveNamedServer(server) == ERROR_SUCCESS)
                Refill();
        });
    });
    connect(refresh, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, [this] { Refill(); }); });
    if (!m_serverActions.empty()) {
        menu->addSeparator();
        const bool bServer = node != nullptr && node->dwDisplayType == RESOURCEDISPLAYTYPE_SERVER &&
                             node->lpRemoteName && !node->lpRemoteName->empty();
        // These actions receive the remote name as the node holds it, not the normalized form used
        // for removing. For anything but a named server node they are shown but greyed, and the
        // name stays empty.
        const std::string name = bServer ? *node->lpRemoteName : std::string();
        for (const ServerAction& a : m_serverActions) {
            QAction* action = menu->addAction(a.sText);
            action->setEnabled(bServer);
            // A copy of the function, so that the queued call does not depend on the list entry
            // still being there.
            auto run = a.run;
            // Queued too: the dialogs open once the menu is gone.
            connect(action, &QAction::triggered, this,
                    [this, run, name] { QTimer::singleShot(0, this, [run, name] { run(name); }); });
        }
    }
    return menu;
}

bool CNetTreeCtrl::AddServer()
{
    bool ok = false;
    const QString name = QInputDialog::getText(
        this, tr("Add Server"),
        tr("Print server to list (host name or address, with :port when not 631):"),
        QLineEdit::Normal, QString(), &ok);
    return ok && AddServer(name);
}

bool CNetTreeCtrl::AddServer(const QString& name)
{
    const std::string server = name.trimmed().toStdString();
    const DWORD e = presslet::win32::AddNamedServer(server);
    if (e == ERROR_INVALID_NAME) {
        QMessageBox::warning(this, tr("Add Server"), tr("\"%1\" is not a server name.").arg(name));
        return false;
    }
    // A server already listed is not treated as a failure: the tree is still refilled and the
    // server selected. The return value is nevertheless false, since nothing was added.
    if (e != ERROR_SUCCESS && e != ERROR_ALREADY_EXISTS)
        return false;
    Refill();
    // The server is shown where it now is: its network opened, the server
    // chosen.
    const std::string kept = presslet::win32::NormalizeServerName(server);
    // Walks a copy, because ExpandNode waits in an event loop and inserts rows. A network whose
    // enumeration is cancelled is passed over.
    for (CNetResource* network : std::vector<CNetResource*>(m_pModel->Rows(m_pRoot))) {
        if (network->dwDisplayType != RESOURCEDISPLAYTYPE_NETWORK || network->IsLocal() ||
            !ExpandNode(network))
            continue;
        for (CNetResource* node : m_pModel->Rows(network)) {
            if (ServerOf(node) == kept) {
                expand(m_pModel->IndexOf(network));
                SelectNode(node);
                scrollTo(m_pModel->IndexOf(node));
                break;
            }
        }
    }
    return e == ERROR_SUCCESS;
}

void CNetTreeCtrl::SetEmptyHint(const QString& hint)
{
    m_sEmptyHint = hint;
    viewport()->update();
}

QStringList CNetTreeCtrl::HintLines() const
{
    QStringList lines;
    // The hints concern servers named by hand, so there are none where the backend does not offer
    // that.
    if (!NamedServersOffered())
        return lines;
    std::string why;
    if (auto* backend = presslet::spooler::ActiveBackend();
        backend != nullptr && !backend->DiscoversServers(&why)) {
        const QString line =
            why.empty()
                ? tr("Print servers on the network cannot be discovered on this machine.")
                : tr("Print servers on the network cannot be discovered on this machine (%1).")
                      .arg(QCoreApplication::translate("DiscoveryReason", why.c_str()));
        lines << line;
    }
    bool bEmptyNetwork = false;
    for (CNetResource* node : m_pModel->Rows(m_pRoot))
        if (node->dwDisplayType == RESOURCEDISPLAYTYPE_NETWORK && !node->IsLocal() &&
            node->IsEnumerated() && m_pModel->Rows(node).empty())
            bEmptyNetwork = true;
    if (bEmptyNetwork && !m_sEmptyHint.isEmpty())
        lines << m_sEmptyHint;
    return lines;
}

void CNetTreeCtrl::paintEvent(QPaintEvent* event)
{
    // The rows are painted first, so the hint goes on top of a finished viewport.
    QTreeView::paintEvent(event);
    const QStringList lines = HintLines();
    if (lines.isEmpty())
        return;
    // Under the last row, in the colour of text that cannot be chosen.
    int top = 0;
    const int rows = m_pModel->rowCount(QModelIndex());
    if (rows > 0) {
        QModelIndex last = m_pModel->index(rows - 1, 0);
        // Finds the lowest open row by going down through expanded last rows. With two top rows,
        // the second open with three children, it ends at the third child, unless that one is open
        // as well.
        while (isExpanded(last) && m_pModel->rowCount(last) > 0)
            last = m_pModel->index(m_pModel->rowCount(last) - 1, 0, last);
        top = visualRect(last).bottom() + 1;
    }
    const int margin = fontMetrics().height() / 2;
    // With a font 16 high the margin is 8. In a viewport 200 high whose last row ends at 99, top
    // is 100 and the text gets the rows from 108 to 191. When no height is left, nothing is drawn.
    const QRect area = viewport()->rect().adjusted(margin, top + margin, -margin, -margin);
    if (area.height() <= 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     lines.join(QStringLiteral("\n\n")));
}

bool CNetTreeCtrl::RemoveServer(CNetResource* node)
{
    // Read before the refill, which may destroy the node; the caller must not use the node after a
    // true result. True says that the server was taken off the list, even if the refill itself was
    // cancelled.
    const std::string server = ServerOf(node);
    if (!IsNamedServer(node) || presslet::win32::RemoveNamedServer(server) != ERROR_SUCCESS)
        return false;
    Refill();
    return true;
}
