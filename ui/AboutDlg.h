// SPDX-License-Identifier: Apache-2.0
// "About Presslet": the program's icon, name and version, the platform it
// runs on, the maker's notices and a link to the maker's site.
#pragma once

#include <QDialog>

class CStaticHyperlink;

class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // "for Linux (Qt 6.4.2, xcb)" and the like.
    static QString PlatformLine();
    CStaticHyperlink* Link() const { return m_pLink; }

private:
    CStaticHyperlink* m_pLink;
};
