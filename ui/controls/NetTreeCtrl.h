// SPDX-License-Identifier: Apache-2.0
// The network tree: networks, domains, servers and shared printers, with
// tri-state check boxes when asked for. Children are enumerated the first
// time a node is expanded, on a worker thread; a server that refuses is
// connected to through the connection store and asked once more.
#pragma once

#include <QStringList>
#include <QTreeView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/NetResource.h"
#include "ui/controls/NetEnumTask.h"
#include "ui/controls/NetTreeModel.h"

class CWaitDialog;
class QMenu;

class CNetTreeCtrl : public QTreeView
{
    Q_OBJECT
public:
    // root: a node the owner keeps; null for one of the control's own.
    explicit CNetTreeCtrl(QWidget* parent = nullptr, CNetResource* root = nullptr);
    ~CNetTreeCtrl() override;

    void SetCheckBoxes(bool bCheckBoxes);
    // How a refused server is connected to (0 when connected); by default
    // the application's connection store.
    void SetConnector(std::function<DWORD(const std::string&)> connect);
    // The icons of the image list's indexes (27 server, 28 network, 29
    // domain, 12 shared printer); by default the program's own.
    void SetImages(std::function<QIcon(int)> images);
    // The wait window that enumerations report to while one is running, or
    // null for a window of their own.
    void SetWaitDialog(CWaitDialog* wait) { m_pWait = wait; }

    // Fills the top level: the network's top, then "Local". Does nothing
    // when it is filled already. False when the wait was cancelled.
    bool FillTopLevel();
    // Empties the tree and fills the top level again.
    bool Refill();
    // Enumerates node when it never was (asking for credentials when the
    // server refuses) and inserts its children. False when cancelled.
    bool ExpandNode(CNetResource* node);
    // Names of the checked printers, expanding whatever may hold some.
    // False when the search was cancelled (the list then holds what was
    // found until then).
    bool CollectCheckedPrinters(std::vector<std::string>& list);

    CNetResource* Root() const { return m_pRoot; }
    CNetTreeModel* Model() const { return m_pModel; }
    CNetResource* SelectedNode() const;
    void SelectNode(CNetResource* node);
    // The first shown node under parent (the top for null) whose text is
    // text, or null.
    CNetResource* FindChild(CNetResource* parent, const std::string& text) const;
    // Whether an enumeration is running.
    bool IsBusy() const { return m_bBusy; }

    // The servers the user names: a context menu with "Add Server..." and
    // "Remove Server" (and "Refresh"), offered where the backend lists them.
    void EnableServerMenu();
    // The context menu of a node (null: empty space); the caller runs it.
    QMenu* MakeServerMenu(CNetResource* node);
    // Commands of a server item added to that menu, each given the server's
    // name ("\\host[:port]"); offered on server items only.
    struct ServerAction {
        QString sText;
        std::function<void(const std::string& server)> run;
    };
    void SetServerActions(std::vector<ServerAction> actions)
    {
        m_serverActions = std::move(actions);
    }
    // "Add Server...": asks for a name, keeps it and fills the tree again;
    // false when nothing was added.
    bool AddServer();
    bool AddServer(const QString& name);
    // "Remove Server" for a server the user named.
    bool RemoveServer(CNetResource* node);
    // Whether the active backend lists the servers the user names.
    static bool NamedServersOffered();
    // Whether node is a server the user named.
    static bool IsNamedServer(const CNetResource* node);

    // The line shown under the rows when a network was browsed and holds no
    // server, saying how to name one (empty: none; the default). Offered
    // only where the backend lists named servers.
    void SetEmptyHint(const QString& hint);
    // The lines shown under the rows now: that the backend cannot discover
    // servers on this machine, and the empty hint when it applies.
    QStringList HintLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

signals:
    void selectedNodeChanged(CNetResource* node);

private:
    std::vector<ServerAction> m_serverActions;
    bool Enumerate(CNetResource* node, DWORD flags);
    // One enumeration on the worker; false when the wait was cancelled.
    bool RunTask(CNetResource* node, DWORD flags, CNetEnumTask::Result& result);
    // The answer's children into the node and the tree.
    void Insert(CNetResource* node, CNetEnumTask::Result& result);
    bool Collect(CNetResource* node, std::vector<std::string>& list);
    void OnExpanded(const QModelIndex& index);

    std::unique_ptr<CNetResource> m_pOwnRoot;
    CNetResource* m_pRoot = nullptr;
    CNetTreeModel* m_pModel = nullptr;
    CWaitDialog* m_pWait = nullptr;
    QString m_sEmptyHint;
    std::function<DWORD(const std::string&)> m_connect;
    bool m_bBusy = false;
};
