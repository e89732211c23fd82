/*
 * Gives a QLabel a fixed title, stored as a dynamic property, and supplies an accessible interface
 * whose name joins that title with the label's current text. setTitle installs the factory, stores
 * the title and then announces a name change. factory declines any object that is not a QLabel or
 * has no title, so other labels keep their default interfaces.
 */
#include "display/TitledLabelAccessible.h"

#include "platform/MessageCatalogue.h"

#include <QLabel>
#include <QVariant>

namespace {
constexpr char kTitleProperty[] = "kurvixAccessibleTitle";
constexpr MessageId kMsgTitled = MessageId::PanelText;
}  // namespace

TitledLabelAccessible::TitledLabelAccessible(QLabel *label)
    : QAccessibleWidget(label, QAccessible::StaticText)
{
}

void TitledLabelAccessible::setTitle(QLabel *label, const QString &title)
{
    // The factory has to be installed before an interface is asked for this label, or the default
    // one would be made.
    QAccessible::installFactory(&TitledLabelAccessible::factory);
    label->setProperty(kTitleProperty, title);
    // An interface made before the title was known is not ours; the name is asked for anew.
    QAccessibleEvent event(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

QString TitledLabelAccessible::title(const QObject *label)
{
    return label ? label->property(kTitleProperty).toString() : QString();
}

QAccessibleInterface *TitledLabelAccessible::factory(const QString &className, QObject *object)
{
    if (className != QLatin1String("QLabel") || title(object).isEmpty())
        return nullptr;
    return new TitledLabelAccessible(static_cast<QLabel *>(object));
}

QString TitledLabelAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name)
        return QAccessibleWidget::text(t);
    // simplified() trims and collapses whitespace, so text "  OK " is read as "OK", and text of
    // spaces alone counts as empty.
    const QString shown = static_cast<const QLabel *>(object())->text().simplified();
    const QString heading = title(object());
    // An empty text reads as the heading alone; otherwise the catalogue's format joins heading and
    // text.
    return shown.isEmpty() ? heading : MessageCatalogue::text(kMsgTitled).arg(heading, shown);
}
