// SPDX-License-Identifier: Apache-2.0
// The title label of the main view: bold light text on the palette's dark
// colour, with a font as high as the label allows.
#pragma once

#include <QFont>
#include <QWidget>

class CStaticEx : public QWidget
{
    Q_OBJECT
public:
    explicit CStaticEx(QWidget* pParent = nullptr);

    // Shown at the next paint.
    void SetWindowText(const QString& sText);
    QString GetWindowText() const { return m_sText; }

    // Take effect when the font is next made (creation, resize).
    void SetFaceName(const QString& sFace) { m_sFaceName = sFace; }
    void SetWeight(int nWeight) { m_nWeight = nWeight; }

    // The font in use: pixel height = client height - 2.
    const QFont& GetTextFont() const { return m_font; }
    // The palette's light colour when it reads on the dark one (the text
    // is large and bold), else its bright or window text colour.
    QColor TextColor() const;

    QString m_sFaceName = QStringLiteral("Tahoma");
    int m_nWeight = 700;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void MakeFont();

    QString m_sText;
    QFont m_font;
};
