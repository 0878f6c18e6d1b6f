// SPDX-License-Identifier: Apache-2.0
// A view with a 24-pixel title strip and a close button at its right end;
// the close button posts "Printer List" (32801) to the main window, which
// hides the pane.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include "platform/framework/View.h"

class CTrackingIconButton;

class CBaseView : public QWidget, public CView
{
    Q_OBJECT
public:
    static constexpr int kStripHeight = 24;
    static constexpr UINT kCloseButtonId = 1010;

    explicit CBaseView(QWidget* parent = nullptr);

    void SetTitle(const QString& sTitle);
    const QString& Title() const { return m_sTitle; }
    CTrackingIconButton* CloseButton() const { return m_pClose; }
    // The area below the strip.
    QRect ClientArea() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QString m_sTitle = QStringLiteral("View Title");
    QFont m_font;
    CTrackingIconButton* m_pClose;
};
