// SPDX-License-Identifier: Apache-2.0
// The small borderless window shown while the network is searched or
// printers are added: a turning picture, a message and a Cancel button.
#pragma once

#include <QString>

#include "platform/framework/WaitWindow.h"

class QLabel;

class CWaitAnimation;

class CWaitDialog : public presslet::framework::CWaitWindow
{
    Q_OBJECT
public:
    static constexpr int IDD = 187;
    static constexpr int IDC_ANIMATE = 1105;
    static constexpr int IDC_MESSAGE = 1108;

    explicit CWaitDialog(QWidget* parent = nullptr);
    ~CWaitDialog() override;

    // The message of static 1108.
    void SetText(const QString& text);
    QString Text() const;

private:
    CWaitAnimation* m_pAnimation = nullptr;
    QLabel* m_pText = nullptr;
};
