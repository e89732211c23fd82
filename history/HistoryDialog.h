#pragma once

#include "model/PointTable.h"
#include "records/RecordConfig.h"

#include <QDialog>

class HistoryModel;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class RecordDetailView;
class RecordReader;
class SpokenLine;
struct Services;

// File > Job history: the records newest first with filters, the selected record's detail, and
// what can be done with it: load its values into the window, save or print its certificate.
class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    // Uses the prompter, file dialogs and printers of services; nothing is owned.
    HistoryDialog(const RecordConfig &config, Services &services, QWidget *parent = nullptr);
    ~HistoryDialog() override;

    HistoryModel &model() { return *m_model; }
    QTableView *list() const { return m_list; }
    // What a screen reader was last told beside the focus: the count after a filter changed.
    SpokenLine *spokenLine() const { return m_spoken; }
    RecordDetailView *detail() const { return m_detail; }
    QLineEdit *tagFilter() const { return m_tag; }
    QLineEdit *portFilter() const { return m_port; }
    QCheckBox *sinceEnabled() const { return m_sinceOn; }
    QDateEdit *sinceFilter() const { return m_since; }
    QComboBox *outcomeFilter() const { return m_outcome; }
    QPushButton *loadButton() const { return m_load; }
    QPushButton *certificateButton() const { return m_certificate; }
    QPushButton *printButton() const { return m_print; }

    // The buttons' work, also for tests.
    void loadSelected();
    void saveCertificate();
    void printCertificate();
    // Reads the filter widgets and starts the list over.
    void applyFilters();
    // The list read afresh with the same filters: the jobs since it was read show.
    void refresh();

Q_SIGNALS:
    // "Load these values": the table to show and the name of its undo step.
    void loadRequested(const PointTable &table, const QString &stepName);

private:
    void onCurrentChanged();
    void updateStatus();

    Services &m_services;
    RecordReader *m_reader = nullptr;
    HistoryModel *m_model = nullptr;
    QTableView *m_list = nullptr;
    RecordDetailView *m_detail = nullptr;
    QLineEdit *m_tag = nullptr;
    QLineEdit *m_port = nullptr;
    QCheckBox *m_sinceOn = nullptr;
    QDateEdit *m_since = nullptr;
    QComboBox *m_outcome = nullptr;
    QLabel *m_status = nullptr;
    SpokenLine *m_spoken = nullptr;
    bool m_speakCount = false;
    QPushButton *m_load = nullptr;
    QPushButton *m_certificate = nullptr;
    QPushButton *m_print = nullptr;
};
