// Stands in a pane whose view is not part of the program yet.
#pragma once

#include <QLabel>

#include "platform/framework/View.h"

class CPlaceholderView : public QLabel, public CView
{
public:
    explicit CPlaceholderView(const QString& sText, QWidget* parent = nullptr)
        : QLabel(sText, parent)
    {
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setFocusPolicy(Qt::StrongFocus);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Base);
    }
};
