// SPDX-License-Identifier: Apache-2.0
// A flat icon button that lights up under the pointer: the close button of
// the title strips. Icons are given by resource number (images::IconResource)
// or as icons.
#pragma once

#include <QAbstractButton>
#include <QIcon>

#include "platform/win32/Win32Types.h"

class CTrackingIconButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CTrackingIconButton(QWidget* pParent = nullptr);

    // Normal and hot icon by resource number, drawn at cx by cy.
    void SetIcons(UINT nNormalId, UINT nHotId, int cx, int cy);
    void SetIcons(const QIcon& normal, const QIcon& hot, int cx, int cy);
    // The checked style draws the button pushed in on a light background.
    void SetCheckedStyle(bool bChecked);
    // Transparent (the default): the parent shows through, and is repainted
    // under the button when the pointer leaves.
    void SetTransparent(bool bTransparent);

    bool IsHot() const { return m_bHot; }
    bool IsPressed() const { return m_bPressed; }
    // The icon drawn now: the hot one while hot.
    const QIcon& CurrentIcon() const { return m_bHot ? m_hotIcon : m_normalIcon; }
    UINT CurrentIconId() const { return m_bHot ? m_nHotId : m_nNormalId; }

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void StopHot();

    UINT m_nNormalId = 0;
    UINT m_nHotId = 0;
    QIcon m_normalIcon;
    QIcon m_hotIcon;
    int m_cxIcon = 16;
    int m_cyIcon = 16;
    bool m_bHot = false;
    bool m_bPressed = false;
    bool m_bCheckedStyle = false;
    bool m_bTransparent = true;
};
