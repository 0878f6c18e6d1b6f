// SPDX-License-Identifier: Apache-2.0
// A button that shows a colour and lets the user choose another one with
// the desktop's colour dialog. Colours are 0x00BBGGRR values.
#pragma once

#include <QPushButton>
#include <functional>

#include "platform/win32/Win32Types.h"

class CColorButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CColorButton(QWidget* pParent = nullptr);

    void SetColor(DWORD cr);
    DWORD GetColor() const { return m_cr; }

    // Asks for a colour starting from the given one; false when cancelled.
    // Tests replace it; the default opens QColorDialog.
    static std::function<bool(QWidget* pParent, DWORD& cr)> s_fnChooseColor;

signals:
    void ColorChanged(DWORD cr);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void Choose();
    DWORD m_cr = 0;
};
