// SPDX-License-Identifier: Apache-2.0
#include "platform/printui/DeviceList.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "platform/framework/LocalText.h"
#include "platform/printui/PrintUiCommon.h"

namespace presslet::printui {

namespace {

constexpr int kIppRole = Qt::UserRole + 1;

} // namespace

CDeviceList::CDeviceList(QWidget* parent) : QListWidget(parent)
{
    // A device chosen fills the address; the list's own current row on
    // getting the focus, without a choice, does not.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> chosen = selectedItems();
        if (!chosen.isEmpty())
            emit deviceChosen(chosen.front()->data(Qt::UserRole).toString());
    });
}

void CDeviceList::Fill(const std::vector<spooler::DeviceData>& devices)
{
    clear();
    for (const spooler::DeviceData& d : devices) {
        QString text = FromLocal(d.sInfo.empty() ? d.sUri : d.sInfo);
        if (!d.sMakeModel.empty() && d.sMakeModel != d.sInfo && d.sMakeModel != "Unknown")
            text += " (" + FromLocal(d.sMakeModel) + ")";
        text += "\n    " + FromLocal(WithoutPassword(d.sUri));
        if (d.bNetwork)
            text = tr("[network] %1").arg(text);
        auto* item = new QListWidgetItem(text, this);
        item->setToolTip(text);
        item->setData(Qt::UserRole, FromLocal(WithoutPassword(d.sUri)));
        item->setData(kIppRole, d.bIpp || SpeaksIpp(d.sUri));
    }
}

bool SpeaksIpp(const std::string& uri)
{
    // A device found on the network by its IPP service also does.
    return uri.compare(0, 6, "ipp://") == 0 || uri.compare(0, 7, "ipps://") == 0 ||
           (uri.compare(0, 8, "dnssd://") == 0 && uri.find("._ipp") != std::string::npos);
}

QString DeviceProblem(const QString& text)
{
    const QString uri = text.trimmed();
    if (uri.isEmpty())
        return QCoreApplication::translate("presslet::printui::CDeviceList",
                                           "Choose a device or type its address.");
    const QString example = QCoreApplication::translate(
        "presslet::printui::CDeviceList",
        "A device address is a URI such as socket://printer.example:9100 "
        "or ipp://printer.example/ipp/print.");
    const QString notOne = QCoreApplication::translate("presslet::printui::CDeviceList",
                                                       "\"%1\" is not a device address. %2")
                               .arg(uri, example);
    if (uri.contains(QRegularExpression(QStringLiteral("[\\s\\x00-\\x1f\\x7f]"))))
        return QCoreApplication::translate(
            "presslet::printui::CDeviceList",
            "A device address has no spaces in it; write a space as %20.");
    // A scheme (a letter, then letters, digits, "+", "-", "."), a colon and
    // more, in the characters a URI may hold, each "%" before two hex digits.
    static const QRegularExpression shape(
        QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):([A-Za-z0-9._~:/?#\\[\\]@!$&'()*+,;=%-]+)$"));
    static const QRegularExpression badEscape(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    const QRegularExpressionMatch m = shape.match(uri);
    if (!m.hasMatch() || m.captured(2).contains(badEscape))
        return notOne;
    const QString rest = m.captured(2);
    if (!rest.startsWith(QLatin1String("//")))
        return QString();
    // The part after "//": [user@]host[:port]. Host names may carry escapes
    // (a network service's name does).
    QString authority = rest.mid(2);
    authority = authority.left(authority.indexOf(QRegularExpression(QStringLiteral("[/?#]"))));
    const QString hostPort = authority.mid(authority.lastIndexOf('@') + 1);
    static const QRegularExpression host(
        QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[^\\[\\]:]*)(:([0-9]*))?$"));
    const QRegularExpressionMatch h = host.match(hostPort);
    if (!h.hasMatch() || (h.hasCaptured(3) && h.captured(3).size() > 5))
        return notOne;
    // Only a file leaves the host out.
    if (h.captured(1).isEmpty() &&
        m.captured(1).compare(QLatin1String("file"), Qt::CaseInsensitive))
        return QCoreApplication::translate("presslet::printui::CDeviceList",
                                           "The device address \"%1\" names no host. %2")
            .arg(uri, example);
    return QString();
}

} // namespace presslet::printui
