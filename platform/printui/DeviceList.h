// SPDX-License-Identifier: Apache-2.0
// The devices a server lists, as the Add Printer wizard and a printer's
// General page offer them, and what a typed device address must look like.
#pragma once

#include <QListWidget>
#include <QString>
#include <string>
#include <vector>

#include "platform/win32/SpoolerAdmin.h"

namespace presslet::printui {

class CDeviceList : public QListWidget
{
    Q_OBJECT
public:
    explicit CDeviceList(QWidget* parent = nullptr);
    void Fill(const std::vector<spooler::DeviceData>& devices);

signals:
    // A device was chosen (not merely made current when the list got the
    // focus): its address, never with a password.
    void deviceChosen(const QString& uri);
};

// Whether a device address is spoken to over IPP, so that it can be driven
// without a driver.
bool SpeaksIpp(const std::string& uri);

// What is wrong with a device address the user typed, for people; empty
// when it can be sent to the server.
QString DeviceProblem(const QString& uri);

} // namespace presslet::printui
