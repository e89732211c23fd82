#include "platform/gui/SpokenLine.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {
// Lines closer together than this are gathered into one.
constexpr std::chrono::milliseconds kGather{60};

class SpokenLineAccessible : public QAccessibleWidget {
public:
    explicit SpokenLineAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Notification)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *spokenLineFactory(const QString &, QObject *object)
{
    if (auto *line = qobject_cast<SpokenLine *>(object))
        return new SpokenLineAccessible(line);
    return nullptr;
}
}  // namespace

SpokenLine::SpokenLine(QWidget *parent)
    : QLabel(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(spokenLineFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("spokenLine"));
    m_gather.setSingleShot(true);
    m_gather.setInterval(kGather);
    connect(&m_gather, &QTimer::timeout, this, &SpokenLine::speak);
}

void SpokenLine::say(const QString &text)
{
    const QString line = text.simplified();
    if (line.isEmpty())
        return;
    m_pending << line;
    if (!m_gather.isActive())
        m_gather.start();
}

void SpokenLine::speak()
{
    const QString line = std::exchange(m_pending, {}).join(QLatin1Char(' '));
    setText(line);
    // Orca speaks a notification when it is shown; the same line twice is spoken twice.
    QAccessibleEvent hidden(this, QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&hidden);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    Q_EMIT said(line);
}
