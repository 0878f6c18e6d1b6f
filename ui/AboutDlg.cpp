// SPDX-License-Identifier: Apache-2.0
#include "ui/AboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "resources/Identity.h"
#include "ui/MainFrm.h"
#include "ui/controls/StaticHyperlink.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDlg"));
    setWindowTitle(tr("About Presslet"));
    auto* grid = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(QSize(48, 48), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop);
    grid->addWidget(icon, 0, 0, 4, 1);
    auto* name = new QLabel(
        tr("Presslet - Version %1").arg(QLatin1String(presslet::identity::kVersion)), this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    grid->addWidget(name, 0, 1);
    grid->addWidget(new QLabel(PlatformLine(), this), 1, 1);
    auto* notices = new QLabel(
        tr("Copyright (C) 2026 Vellomar Software. All rights reserved.\n"
           "Presslet watches print servers and their queues; it changes nothing on them\n"
           "unless you ask it to."),
        this);
    grid->addWidget(notices, 2, 1);
    m_pLink = new CStaticHyperlink(QLatin1String(presslet::identity::kHomepage), this);
    grid->addWidget(m_pLink, 3, 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    grid->addWidget(box, 4, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

QString CAboutDlg::PlatformLine()
{
    return tr("for Linux (Qt %1, %2)")
        .arg(QString::fromLatin1(qVersion()), QGuiApplication::platformName());
}
