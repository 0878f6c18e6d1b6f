// SPDX-License-Identifier: Apache-2.0
// One node of the browsed network: a network, domain, server or shared
// printer (or the "Local" pseudo-network of this computer's printers). A
// node enumerates its children on demand.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/Mpr.h"

class CNetResource
{
public:
    using Children = std::vector<std::unique_ptr<CNetResource>>;

    // Flag of UpdateList: append the "Local" node after the top level.
    static constexpr DWORD kAddLocal = 4;
    // Display type of a group, which the platform constants leave out.
    static constexpr DWORD kDisplayGroup = 5;

    // An empty root: no description, no children.
    CNetResource();
    explicit CNetResource(const NETRESOURCEA& nr);
    virtual ~CNetResource();
    CNetResource(const CNetResource&) = delete;
    CNetResource& operator=(const CNetResource&) = delete;

    // The program's own node for this computer's printers.
    static std::unique_ptr<CNetResource> MakeLocal();
    // A copy of the description alone, for a worker to enumerate with.
    std::unique_ptr<CNetResource> CloneDescription() const;

    // Enumerates the children of parent (the top level when null), appends
    // them to parent's list (to this node's list at the top) and returns the
    // first node added, or null. The node enumerated receives the result in
    // m_dwLastError.
    virtual CNetResource* UpdateList(CNetResource* parent, DWORD flags);

    // The enumeration alone, touching no node: children of parent's
    // description (the top level when null) into out. Safe on any thread.
    static DWORD Enumerate(const CNetResource* parent, DWORD flags, Children& out);
    // Appends what Enumerate found and records its result; returns the
    // first node added, or null.
    CNetResource* Adopt(Children found, DWORD dwError);

    const Children& GetChildren() const { return m_children; }
    CNetResource* Parent() const { return m_pParent; }
    // Whether the node has been enumerated at least once.
    bool IsEnumerated() const { return m_bEnumerated; }

    bool IsLocal() const { return lpProvider && *lpProvider == "Local"; }
    bool IsSharedPrinter() const { return dwDisplayType == RESOURCEDISPLAYTYPE_SHARE; }
    // Whether the tree shows nodes of this display type.
    bool IsShown() const;
    // The text of the node's tree item.
    std::string DisplayText() const;
    // The index of the node's image in the tree's image list, -1 when none;
    // kImagePrinterClass for a shared printer class.
    static constexpr int kImagePrinterClass = 100;
    int ImageIndex() const;
    // The name the printer of a shared-printer node is opened by: the
    // remote name, or the local name when the remote name is empty; for
    // this computer's printers (under "Local") their own name, as their
    // remote name is the share name, which opens nothing here.
    std::string PrinterName() const;
    // Whether the node is one of this computer's printers, under "Local".
    bool IsLocalPrinter() const;

    DWORD dwScope = 0;
    DWORD dwType = 0;
    DWORD dwDisplayType = 0;
    DWORD dwUsage = 0;
    std::optional<std::string> lpLocalName;
    std::optional<std::string> lpRemoteName;
    std::optional<std::string> lpComment;
    std::optional<std::string> lpProvider;

    BOOL m_bChecked = FALSE;
    DWORD m_dwLastError = 0;

private:
    static DWORD EnumerateLocal(Children& out);
    static DWORD EnumerateNetwork(const CNetResource* parent, Children& out);
    void Describe(NETRESOURCEA& nr) const;

    Children m_children;
    CNetResource* m_pParent = nullptr;
    bool m_bEnumerated = false;
};
