#include "ui/OptionsSheet.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

bool RunOptionsSheet(QWidget* pOwner, BOOL& bErrorTrapping)
{
    QDialog sheet(pOwner);
    sheet.setObjectName(QStringLiteral("OptionsSheet"));
    sheet.setWindowTitle(QStringLiteral("Presslet Options"));
    auto* v = new QVBoxLayout(&sheet);
    auto* tabs = new QTabWidget(&sheet);
    auto* page = new QWidget(tabs);
    auto* pv = new QVBoxLayout(page);
    auto* box =
        new QCheckBox(QStringLiteral("Obtain Realtime Extended Printer Error Information."), page);
    box->setObjectName(QStringLiteral("ErrorTrapping"));
    box->setChecked(bErrorTrapping != FALSE);
    pv->addWidget(box);
    pv->addStretch();
    tabs->addTab(page, QStringLiteral("Printer Options"));
    v->addWidget(tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sheet);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &sheet, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    v->addWidget(buttons);
    if (sheet.exec() != QDialog::Accepted)
        return false;
    bErrorTrapping = box->isChecked() ? TRUE : FALSE;
    return true;
}
