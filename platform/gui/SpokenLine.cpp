#include "platform/gui/SpokenLine.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QStatusBar>

namespace {
// Lines closer together than this are gathered into one.
constexpr std::chrono::milliseconds kGather{200};

// One spoken line. Orca drops an event on an object when a newer one on the same object waits
// behind it, so each line is an object of its own.
class SpokenNotice : public QWidget {
    Q_OBJECT
public:
    SpokenNotice(const QString &text, QWidget *readIn, QWidget *parent)
        : QWidget(parent),
          m_text(text),
          m_readIn(readIn)
    {
        setGeometry(0, 0, 0, 0);
    }
    QString text() const { return m_text; }
    // Where a reader is told the notice is, when not in its parent.
    QWidget *readIn() const { return m_readIn; }

private:
    QString m_text;
    QPointer<QWidget> m_readIn;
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
    QAccessibleInterface *parent() const override
    {
        if (QWidget *shelf = static_cast<const SpokenNotice *>(widget())->readIn())
            return QAccessible::queryAccessibleInterface(shelf);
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

SpokenLine::~SpokenLine() { delete m_shelf; }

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
    // Orca speaks a notification as it is shown. In a dialog it reads one after the dialog's
    // name and every loose label in it, and says "notification" unless the notice sits in a
    // status bar: there a reader is told it is in a status bar of no window, never shown.
    if (!m_shelf && qobject_cast<QDialog *>(window()))
        m_shelf = new QStatusBar;
    auto *notice = new SpokenNotice(line, m_shelf, this);
    notice->show();
    m_notices << notice;
    while (m_notices.size() > kKept) {
        if (QWidget *old = m_notices.takeFirst())
            old->deleteLater();
    }
    Q_EMIT said(line);
}

#include "SpokenLine.moc"
