// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/WaitDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// A printer with a sheet that slides through it, drawn in code; it runs
// from its first frame to its last and starts again for as long as it shows.
class CWaitAnimation : public QWidget
{
public:
    static constexpr int kFrames = 12;

    // The timer is set up here but not started; showEvent and hideEvent run it. Twelve frames of
    // 90 ms make a round of 1080 ms.
    explicit CWaitAnimation(QWidget* parent) : QWidget(parent), m_timer(this)
    {
        setFixedSize(48, 48);
        m_timer.setInterval(90);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Frame 11 is followed by frame 0.
            m_nFrame = (m_nFrame + 1) % kFrames;
            update();
        });
    }
    int Frame() const { return m_nFrame; }

protected:
    // Each showing starts with the sheet down, whatever frame the last one stopped at.
    void showEvent(QShowEvent*) override
    {
        m_nFrame = 0;
        m_timer.start();
    }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = palette();
        // The sheet, rising out of the printer frame by frame.
        const qreal rise = 14.0 * m_nFrame / (kFrames - 1);
        p.setPen(QPen(pal.color(QPalette::WindowText), 1.2));
        p.setBrush(pal.color(QPalette::Base));
        // Dividing by kFrames - 1 lets the last frame reach the full rise of 14. The sheet's top
        // goes from 22 to 8, and its bottom then lies at 24, just where the body begins.
        p.drawRect(QRectF(15, 22 - rise, 18, 16));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(18, 26 - rise + 3 * i), QPointF(30, 26 - rise + 3 * i));
        // The printer's body over the sheet.
        p.setBrush(pal.color(QPalette::Button));
        // Has to come after the sheet, as it hides the part still inside the printer.
        p.drawRoundedRect(QRectF(6, 24, 36, 16), 3, 3);
        p.setBrush(pal.color(QPalette::Highlight));
        p.drawEllipse(QPointF(35, 30), 2, 2);
    }

private:
    QTimer m_timer;
    int m_nFrame = 0;
};

// The picture, the label and the layouts belong to the dialog through Qt's parent links, so the
// member pointers own nothing.
CWaitDialog::CWaitDialog(QWidget* parent)
    : CWaitWindow(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    // The style sheet below selects the dialog by this name; changing one without the other loses
    // the border.
    setObjectName(QStringLiteral("WaitDialog"));
    setWindowTitle(tr("Please wait"));
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    m_pAnimation = new CWaitAnimation(this);
    // The control numbers serve as object names, so the children can be found as "1105" and
    // "1108".
    m_pAnimation->setObjectName(QString::number(IDC_ANIMATE));
    m_pText = new QLabel(tr("Searching the network for printers..."), this);
    m_pText->setObjectName(QString::number(IDC_MESSAGE));
    m_pText->setMinimumWidth(240);
    m_pText->setWordWrap(true);

    auto* row = new QHBoxLayout;
    row->addWidget(m_pAnimation);
    row->addSpacing(8);
    // The stretch gives spare width to the message and leaves the picture at its fixed size.
    row->addWidget(m_pText, 1);
    auto* buttons = new QHBoxLayout;
    // The stretch before the button pushes it to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(CancelButton());
    auto* box = new QVBoxLayout(this);
    box->addLayout(row);
    box->addLayout(buttons);
    setStyleSheet(QStringLiteral("#WaitDialog { border: 1px solid palette(dark); }"));
}

CWaitDialog::~CWaitDialog() = default;

void CWaitDialog::SetText(const QString& text)
{
    m_pText->setText(text);
}

QString CWaitDialog::Text() const
{
    return m_pText->text();
}
