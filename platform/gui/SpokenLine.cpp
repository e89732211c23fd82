#include "platform/gui/SpokenLine.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>

namespace {
// Lines closer together than this are gathered into one.
constexpr std::chrono::milliseconds kGather{200};

// One spoken line. Orca drops an event on an object when a newer one on the same object waits
// behind it, so each line is an object of its own.
class SpokenNotice : public QWidget {
    Q_OBJECT
public:
    SpokenNotice(const QString &text, QWidget *parent)
        : QWidget(parent),
          m_text(text)
    {
        setGeometry(0, 0, 0, 0);
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};

class SpokenNoticeAccessible : public QAccessibleWidget {
public:
    explicit SpokenNoticeAccessible(SpokenNotice *notice)
        : QAccessibleWidget(notice, QAccessible::Notification)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const SpokenNotice *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    // In a dialog Orca reads a notification after the dialog's name and every loose label in
    // it, at each line: told as the application's own, the line is read alone.
    QAccessibleInterface *parent() const override
    {
        if (qobject_cast<QDialog *>(widget()->window()))
            return QAccessible::queryAccessibleInterface(qApp);
        return QAccessibleWidget::parent();
    }
};

QAccessibleInterface *spokenNoticeFactory(const QString &, QObject *object)
{
    if (auto *notice = qobject_cast<SpokenNotice *>(object))
        return new SpokenNoticeAccessible(notice);
    return nullptr;
}
}  // namespace

SpokenLine::SpokenLine(QWidget *parent)
    : QLabel(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(spokenNoticeFactory);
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
    // Orca speaks a notification as it is shown.
    auto *notice = new SpokenNotice(line, this);
    notice->show();
    m_notices << notice;
    while (m_notices.size() > kKept) {
        if (QWidget *old = m_notices.takeFirst())
            old->deleteLater();
    }
    Q_EMIT said(line);
}

#include "SpokenLine.moc"
