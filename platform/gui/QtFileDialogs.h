#pragma once

#include "platform/FileDialogs.h"

#include <QFileDialog>
#include <QHash>
#include <QPointer>
#include <functional>

class QWidget;

// The data-file dialogs on QFileDialog; each remembers the name chosen last.
class QtFileDialogs : public FileDialogs {
public:
    static constexpr char kNameFilter[] = "*.dat(data file) (*.dat)";
    static constexpr char kDefaultSuffix[] = "dat";

    explicit QtFileDialogs(QWidget *parent = nullptr);

    void setParent(QWidget *parent) { m_parent = parent; }

    QString getSaveFileName(const QString &initialFolder) override;
    QString getOpenFileName(const QString &initialFolder) override;
    QString getSaveFileName(const QString &initialFolder, const QString &nameFilter,
                            const QString &defaultSuffix) override;
    QString getOpenFileName(const QString &initialFolder, const QString &nameFilter) override;

    // Runs the prepared dialog and returns its result; exec() unless replaced (tests drive it).
    using Runner = std::function<int(QFileDialog &)>;
    void setRunner(Runner runner) { m_runner = std::move(runner); }

private:
    QString run(QFileDialog::AcceptMode mode, const QString &initialFolder, QString &lastName,
                const QString &nameFilter, const QString &defaultSuffix);

    QPointer<QWidget> m_parent;
    Runner m_runner;
    QString m_lastSaveName;
    QString m_lastOpenName;
    // Names chosen last for the other kinds of file, by mode and filter.
    QHash<QString, QString> m_lastOtherNames;
};
