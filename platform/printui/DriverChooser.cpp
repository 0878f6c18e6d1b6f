// SPDX-License-Identifier: Apache-2.0
#include "platform/printui/DriverChooser.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/framework/LocalText.h"

namespace presslet::printui {

// Lets the user choose between driverless printing and a driver picked from a filtered list, as a
// panel and as a dialog around that panel. The panel is filled with Fill(), then Offer() sets
// which choice is open and selected. User changes to the choice or the filter emit changed(), and
// the dialog answers by asking IsComplete() whether OK may be enabled. The dialog also remembers
// the make and model the printer had, so that Unchanged() can tell when the same choice was made
// again.
CDriverChooser::CDriverChooser(QWidget* parent) : QWidget(parent)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    m_pDriverless = new QRadioButton(tr("&Driverless (IPP Everywhere)"));
    m_pWithDriver = new QRadioButton(tr("&With a driver:"));
    v->addWidget(m_pDriverless);
    v->addWidget(m_pWithDriver);
    m_pFilter = new QLineEdit;
    m_pFilter->setPlaceholderText(tr("Filter the drivers"));
    v->addWidget(m_pFilter);
    m_pDrivers = new QListWidget;
    v->addWidget(m_pDrivers);
    connect(m_pFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        for (int i = 0; i < m_pDrivers->count(); ++i)
            m_pDrivers->item(i)->setHidden(
                !m_pDrivers->item(i)->text().contains(text, Qt::CaseInsensitive));
        emit changed();
    });
    auto sync = [this] {
        const bool driver = m_pWithDriver->isChecked();
        m_pFilter->setEnabled(driver);
        m_pDrivers->setEnabled(driver);
        emit changed();
    };
    connect(m_pWithDriver, &QRadioButton::toggled, this, sync);
    connect(m_pDrivers, &QListWidget::currentItemChanged, this, &CDriverChooser::changed);
}

void CDriverChooser::Fill(const std::vector<spooler::DriverData>& drivers)
{
    m_pDrivers->clear();
    for (const spooler::DriverData& d : drivers) {
        // The row shows the make and model, or the driver name when that is empty. The name itself
        // is kept in UserRole, because Driver() must return the name while MakeModel() returns the
        // shown text.
        auto* item = new QListWidgetItem(FromLocal(d.sMakeModel.empty() ? d.sName : d.sMakeModel),
                                         m_pDrivers);
        item->setData(Qt::UserRole, FromLocal(d.sName));
    }
}

void CDriverChooser::Offer(bool bDriverless)
{
    m_pDriverless->setEnabled(bDriverless);
    if (bDriverless)
        m_pDriverless->setChecked(true);
    else
        m_pWithDriver->setChecked(true);
    // Set by hand because toggled() fires only on a change: choosing driverless while neither
    // button is checked leaves m_pWithDriver unchecked, so the constructor's sync never runs.
    m_pFilter->setEnabled(m_pWithDriver->isChecked());
    m_pDrivers->setEnabled(m_pWithDriver->isChecked());
}

bool CDriverChooser::IsComplete() const
{
    if (m_pDriverless->isChecked())
        return true;
    // Filtering hides rows without clearing the current one, so a chosen driver that the filter
    // has hidden does not count as a choice.
    return m_pDrivers->currentItem() != nullptr && !m_pDrivers->currentItem()->isHidden();
}

std::string CDriverChooser::Driver() const
{
    if (m_pDriverless->isChecked())
        return spooler::CSpoolerAdmin::kDriverless;
    QListWidgetItem* item = m_pDrivers->currentItem();
    return item != nullptr ? ToLocal(item->data(Qt::UserRole).toString()) : std::string();
}

QString CDriverChooser::MakeModel() const
{
    if (m_pDriverless->isChecked())
        return tr("IPP Everywhere");
    QListWidgetItem* item = m_pDrivers->currentItem();
    return item != nullptr ? item->text() : QString();
}

// Matches either phrase anywhere and in any case, so "Office Printer, Driverless" counts as well
// as "IPP Everywhere".
bool IsDriverlessMakeModel(const QString& makeModel)
{
    return makeModel.contains(QLatin1String("IPP Everywhere"), Qt::CaseInsensitive) ||
           makeModel.contains(QLatin1String("driverless"), Qt::CaseInsensitive);
}

CDriverDlg::CDriverDlg(QWidget* owner, const std::vector<spooler::DriverData>& drivers,
                       bool bDriverless, const QString& current)
    : QDialog(owner), m_sCurrent(current), m_bCurrentDriverless(IsDriverlessMakeModel(current))
{
    setWindowTitle(tr("Driver"));
    auto* v = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Choose how the server drives the printer. The new driver is "
                                "sent with the page's other changes."));
    label->setWordWrap(true);
    v->addWidget(label);
    m_pChooser = new CDriverChooser;
    m_pChooser->Fill(drivers);
    m_pChooser->Offer(bDriverless);
    // What the printer has now is what the dialog starts from, so that OK
    // alone changes nothing.
    if (!current.isEmpty() && !(bDriverless && m_bCurrentDriverless)) {
        // Overrides Offer(), which picks driverless for any device that can do it. A printer that
        // speaks IPP but uses a listed driver must start on that driver.
        m_pChooser->m_pWithDriver->setChecked(true);
        const QList<QListWidgetItem*> same =
            m_pChooser->m_pDrivers->findItems(current, Qt::MatchExactly);
        if (!same.isEmpty()) {
            m_pChooser->m_pDrivers->setCurrentItem(same.front());
            m_pChooser->m_pDrivers->scrollToItem(same.front());
        }
    }
    v->addWidget(m_pChooser);
    m_pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    v->addWidget(m_pButtons);
    connect(m_pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto sync = [this] {
        m_pButtons->button(QDialogButtonBox::Ok)->setEnabled(m_pChooser->IsComplete());
    };
    connect(m_pChooser, &CDriverChooser::changed, this, sync);
    // Run once by hand: the choices above were made before changed() was connected, so OK would
    // otherwise not reflect them.
    sync();
    resize(480, 420);
}

// Compares the shown make and model, not the driver name. With a driver chosen and no current
// model known, the answer is false.
bool CDriverDlg::Unchanged() const
{
    if (m_pChooser->m_pDriverless->isChecked())
        return m_bCurrentDriverless;
    return !m_sCurrent.isEmpty() && m_pChooser->MakeModel() == m_sCurrent;
}

} // namespace presslet::printui
