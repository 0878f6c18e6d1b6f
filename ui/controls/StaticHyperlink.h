// SPDX-License-Identifier: Apache-2.0
// A label that reads as a link: its text underlined in the palette's link
// colour (made lighter or darker where that would not read on the
// background), on the parent's background; releasing the left button on
// it, or Enter or Space while it has the keyboard, opens the text with the
// desktop's default handler (a web address opens in the browser).
#pragma once

#include <QWidget>

class CStaticHyperlink : public QWidget
{
    Q_OBJECT
public:
    explicit CStaticHyperlink(const QString& sText = QString(), QWidget* pParent = nullptr);

    void SetWindowText(const QString& sText);
    QString GetWindowText() const { return m_sText; }
    QSize sizeHint() const override;
    // The colour the text is drawn in.
    QColor LinkColor() const;

    // Hands the text to the desktop; nothing for an empty text.
    void Open();

signals:
    // After the text was handed to the desktop; bOpened tells whether it
    // took it.
    void Opened(bool bOpened);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString m_sText;
};
