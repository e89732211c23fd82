#pragma once

#include <QAccessibleWidget>

class QLabel;

// A label that shows a changing text under a fixed title, such as a status bar panel: read as
// "Last exchange: OK", or the title alone while it is empty.
class TitledLabelAccessible : public QAccessibleWidget {
public:
    explicit TitledLabelAccessible(QLabel *label);

    // Gives the label its title; its accessible name then follows its text.
    static void setTitle(QLabel *label, const QString &title);
    static QString title(const QObject *label);
    static QAccessibleInterface *factory(const QString &className, QObject *object);

    QString text(QAccessible::Text t) const override;
};
