// SPDX-License-Identifier: Apache-2.0
// The bar above the panes while the simulated print network stands in for
// a CUPS server that did not answer at start-up, with a button that asks
// the server again.
#pragma once

#include <QFrame>
#include <functional>
#include <thread>

class QLabel;
class QPushButton;

class CDemoFallbackBar : public QFrame
{
    Q_OBJECT
public:
    static const char* Text();

    // probe says whether a CUPS server answers now; it runs on a thread of
    // its own, as it may wait for the server.
    explicit CDemoFallbackBar(std::function<bool()> probe, QWidget* parent = nullptr);
    // Waits for a question under way.
    ~CDemoFallbackBar() override;

    QLabel* Label() const { return m_pLabel; }
    QPushButton* RetryButton() const { return m_pRetry; }
    // A question to the server is under way.
    bool IsAsking() const { return m_probe.joinable(); }

    // Asks the server again (what the button does).
    void Retry();

signals:
    // A CUPS server answered the last question.
    void CupsAnswered();

private:
    void OnAnswer(bool bAnswered);

    std::function<bool()> m_fnProbe;
    std::thread m_probe;
    QLabel* m_pLabel;
    QPushButton* m_pRetry;
};
