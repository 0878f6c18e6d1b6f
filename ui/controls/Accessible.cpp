// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/Accessible.h"

#include <QAccessibleWidget>
#include <QWidget>
#include <mutex>

#include "ui/controls/SplashWnd.h"
#include "ui/controls/StaticEx.h"
#include "ui/controls/StaticHyperlink.h"
#include "ui/controls/TrackingIconButton.h"

namespace accessible {

namespace {

// Describes hand-painted controls to screen readers through a factory that Qt calls with a class
// name and an object. The factory answers with a plain interface when the widget carries a role
// under this property, else with the adapter for its class. The adapters read the widget when
// asked, so they hold no copy of its text or state, and an accessibleName set on the widget wins
// over the name they would derive. Qt keeps the interface it made for an object, so a role has to
// be set before the widget is first asked about.
constexpr const char* kRoleProperty = "pressletAccessibleRole";

class CStaticExAccessible : public QAccessibleWidget
{
public:
    explicit CStaticExAccessible(CStaticEx* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<CStaticEx*>(widget())->GetWindowText();
        return QAccessibleWidget::text(t);
    }
};

// The value is the link's text even when an accessibleName replaces the name: with the text "Help"
// and the accessibleName "Open help", the name is "Open help" and the value "Help".
class CHyperlinkAccessible : public QAccessibleWidget
{
public:
    explicit CHyperlinkAccessible(CStaticHyperlink* w) : QAccessibleWidget(w, QAccessible::Link) {}
    CStaticHyperlink* Link() const { return static_cast<CStaticHyperlink*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if ((t == QAccessible::Name && widget()->accessibleName().isEmpty()) ||
            t == QAccessible::Value)
            return Link()->GetWindowText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        return s;
    }
    QStringList actionNames() const override
    {
        // Press comes first, ahead of what the base class offers. A name added here needs its own
        // branch in doAction(), which passes names it does not know to the base.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            Link()->Open();
        else
            QAccessibleWidget::doAction(name);
    }
};

class CIconButtonAccessible : public QAccessibleWidget
{
public:
    explicit CIconButtonAccessible(CTrackingIconButton* w)
        : QAccessibleWidget(w, QAccessible::Button)
    {
    }
    CTrackingIconButton* Button() const { return static_cast<CTrackingIconButton*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            QString s = Button()->text();
            // The mnemonic mark is not part of the spoken name: "&Print" reads as "Print". A
            // button with a picture only has no text left and takes its tooltip.
            s.remove(QLatin1Char('&'));
            return s.isEmpty() ? widget()->toolTip() : s;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The pressed state comes from the control itself; the checked state is reported only for
        // a checkable button, so others do not read as unchecked boxes.
        s.pressed = Button()->IsPressed();
        if (Button()->isCheckable()) {
            s.checkable = true;
            s.checked = Button()->isChecked();
        }
        return s;
    }
    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction()) {
            // A press on a disabled button ends here and is not passed on to the base class.
            if (Button()->isEnabled())
                Button()->click();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }
};

class CSplashAccessible : public QAccessibleWidget
{
public:
    explicit CSplashAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return QStringLiteral("Presslet");
        return QAccessibleWidget::text(t);
    }
};

// A class name matches only when it is in the object's own chain of classes, which is what the
// static casts below rely on. Null tells Qt that this factory has nothing for the name, and Qt
// goes on to the next base class.
QAccessibleInterface* Factory(const QString& sClass, QObject* pObject)
{
    QWidget* w = qobject_cast<QWidget*>(pObject);
    if (w == nullptr)
        return nullptr;
    // Asked once per class up the chain, the object's own class first.
    if (sClass == QLatin1String(pObject->metaObject()->className())) {
        // The role is looked up before the class names, so it also overrides the adapters: a
        // CStaticEx given a role is then named by its accessibleName, not by its text.
        const QVariant role = pObject->property(kRoleProperty);
        if (role.isValid())
            return new QAccessibleWidget(w, static_cast<QAccessible::Role>(role.toInt()));
    }
    if (sClass == QLatin1String("CStaticEx"))
        return new CStaticExAccessible(static_cast<CStaticEx*>(w));
    if (sClass == QLatin1String("CStaticHyperlink"))
        return new CHyperlinkAccessible(static_cast<CStaticHyperlink*>(w));
    if (sClass == QLatin1String("CTrackingIconButton"))
        return new CIconButtonAccessible(static_cast<CTrackingIconButton*>(w));
    if (sClass == QLatin1String("CSplashWnd"))
        return new CSplashAccessible(w);
    return nullptr;
}

} // namespace

void InstallControlInterfaces()
{
    // Controls may call this from every constructor; repeated or simultaneous calls install the
    // factory once.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(&Factory); });
}

void SetAccessibleRole(QWidget* pWidget, QAccessible::Role role)
{
    // The widget may be of a class that never installs the factory, and without it the property
    // would go unread.
    InstallControlInterfaces();
    pWidget->setProperty(kRoleProperty, static_cast<int>(role));
}

void NotifyNameChanged(QWidget* pWidget)
{
    if (!QAccessible::isActive())
        return;
    // The event can live on the stack because it is used only during the call below.
    QAccessibleEvent e(pWidget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
}

} // namespace accessible
