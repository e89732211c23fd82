/*
 * Builds the job-history window: filter fields across the top, a paged list of records beside the
 * selected record's detail, and a row with a status line and action buttons. Each filter edit goes
 * through applyFilters, which restarts the model's query only when the filter differs. The model's
 * pageLoaded and modelReset signals then drive the selection, the detail view and the status line.
 * The action buttons work on the record held by the detail view, and onCurrentChanged enables
 * them. After a filter change made by the operator, the row count is spoken through a hidden line
 * once reading has finished.
 */
#include "history/HistoryDialog.h"

#include "history/Certificate.h"
#include "history/HistoryModel.h"
#include "history/HistoryTexts.h"
#include "history/RecordDetailView.h"
#include "history/RecordValues.h"
#include "platform/FileDialogs.h"
#include "platform/Prompter.h"
#include "platform/Services.h"
#include "platform/gui/PrinterSystem.h"
#include "platform/gui/ReaderFocus.h"
#include "platform/gui/ReaderLineEdit.h"
#include "platform/gui/ReaderTableView.h"
#include "platform/gui/SpokenLine.h"
#include "platform/gui/SpokenValue.h"
#include "records/RecordReader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimeZone>
#include <QVBoxLayout>
#include <array>

namespace {
using T = HistoryTexts;
// The outcome filter's entries after "All", in this order. Each entry stores its outcome as an
// int, so applyFilters can turn it back into an Outcome.
constexpr JobRecord::Outcome kOutcomes[]{
    JobRecord::Outcome::Ok,          JobRecord::Outcome::Differences,
    JobRecord::Outcome::ItemsFailed, JobRecord::Outcome::Cancelled,
    JobRecord::Outcome::KeysInUse,   JobRecord::Outcome::KeysDuringWrite,
    JobRecord::Outcome::WrongModel,  JobRecord::Outcome::NoConnection,
    JobRecord::Outcome::Ended,       JobRecord::Outcome::Interrupted};
}  // namespace

HistoryDialog::HistoryDialog(const RecordConfig &config, Services &services, QWidget *parent)
    : QDialog(parent),
      m_services(services)
{
    setObjectName(QStringLiteral("HistoryDialog"));
    setWindowTitle(T::text(T::kMsgHistoryTitle));
    m_reader = new RecordReader(config, this);
    m_model = new HistoryModel(*m_reader, this);

    auto *filters = new QHBoxLayout;
    // Each filter named by its label, for a screen reader as for the eye.
    const auto label = [this, filters](MessageId id, QWidget *field) {
        auto *text = new QLabel(T::text(id), this);
        text->setBuddy(field);
        field->setAccessibleName(text->text());
        filters->addWidget(text);
    };
    m_tag = new ReaderLineEdit(this);
    m_tag->setObjectName(QStringLiteral("TagFilter"));
    label(T::kMsgTag, m_tag);
    ReaderFocus::field(m_tag);
    // The tag field gets twice the stretch of the port field and of the outcome box.
    filters->addWidget(m_tag, 2);
    m_port = new ReaderLineEdit(this);
    m_port->setObjectName(QStringLiteral("PortFilter"));
    label(T::kMsgPort, m_port);
    ReaderFocus::field(m_port);
    filters->addWidget(m_port, 1);
    m_sinceOn = new QCheckBox(T::text(T::kMsgSince), this);
    m_sinceOn->setObjectName(QStringLiteral("SinceEnabled"));
    filters->addWidget(m_sinceOn);
    m_since = new QDateEdit(QDate::currentDate(), this);
    m_since->setObjectName(QStringLiteral("SinceFilter"));
    m_since->setCalendarPopup(true);
    m_since->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Disabled until the Since box is checked; the toggle handler below enables it and applies the
    // filters again.
    m_since->setEnabled(false);
    filters->addWidget(m_since);
    m_outcome = new QComboBox(this);
    m_outcome->setObjectName(QStringLiteral("OutcomeFilter"));
    label(T::kMsgOutcome, m_outcome);
    // The "All" entry has no item data, so currentData() is invalid for it and applyFilters sets
    // no outcome filter.
    m_outcome->addItem(T::text(T::kMsgAll));
    for (JobRecord::Outcome o : kOutcomes)
        m_outcome->addItem(T::outcome(o), int(o));
    filters->addWidget(m_outcome, 1);

    // Filled behind the tag field: the reader stays with the field.
    m_list = new ReaderTableView(this);
    m_list->setObjectName(QStringLiteral("HistoryList"));
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->horizontalHeader()->setStretchLastSection(true);
    // Rows a few pixels taller than one line of text.
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    // Widths from the font, not from the rows: a page more never moves the columns.
    const QFontMetrics metrics = m_list->fontMetrics();
    // Sample texts for the first five columns; the last column, the outcome, stretches instead.
    const std::array<QString, HistoryModel::ColumnCount - 1> widest{
        QStringLiteral("2026-12-13 08:15:02 UTC"), QStringLiteral("compare"),
        QStringLiteral("COM10"), QStringLiteral("SN-240001-A"), QStringLiteral("1428")};
    // Each width is the wider of the sample text and the column heading, plus 16 pixels of margin.
    for (int c = 0; c < int(widest.size()); ++c)
        m_list->setColumnWidth(
            c,
            std::max(metrics.horizontalAdvance(widest.at(std::size_t(c))),
                     metrics.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString())) +
                16);
    m_detail = new RecordDetailView(this);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_list);
    split->addWidget(m_detail);
    // The list takes three parts of any spare width to the detail's two.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("HistoryStatus"));
    // Heard, not seen: the count after a filter changes, and the outcome filter's value.
    m_spoken = new SpokenLine(this);
    m_spoken->setObjectName(QStringLiteral("historySpokenLine"));
    // Zero size keeps the line out of sight while it stays in the dialog for a screen reader.
    m_spoken->setGeometry(0, 0, 0, 0);
    new SpokenValue(m_outcome, m_spoken);
    m_load = new QPushButton(T::text(T::kMsgLoad), this);
    m_load->setObjectName(QStringLiteral("LoadRecord"));
    m_certificate = new QPushButton(T::text(T::kMsgCertificate), this);
    m_certificate->setObjectName(QStringLiteral("CertificateButton"));
    m_print = new QPushButton(T::text(T::kMsgPrint), this);
    m_print->setObjectName(QStringLiteral("PrintCertificate"));
    auto *close = new QPushButton(T::text(T::kMsgClose), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    for (QPushButton *b : {m_load, m_certificate, m_print, close}) {
        // Return in a filter applies the filter; as a dialog's default button, "Load these
        // values" would take it too and replace the window's table unasked.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    resize(1100, 640);

    // editingFinished fires on Return and also on leaving the field, so tabbing through unchanged
    // fields calls applyFilters too, which then returns early.
    connect(m_tag, &QLineEdit::editingFinished, this, &HistoryDialog::applyFilters);
    connect(m_port, &QLineEdit::editingFinished, this, &HistoryDialog::applyFilters);
    connect(m_sinceOn, &QCheckBox::toggled, this, [this](bool on) {
        m_since->setEnabled(on);
        applyFilters();
    });
    connect(m_since, &QDateEdit::dateChanged, this, &HistoryDialog::applyFilters);
    connect(m_outcome, &QComboBox::currentIndexChanged, this, &HistoryDialog::applyFilters);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &HistoryDialog::onCurrentChanged);
    // After a reset the current index is gone, so this clears the detail and disables the buttons
    // until a row is current again.
    connect(m_model, &HistoryModel::modelReset, this, &HistoryDialog::onCurrentChanged);
    connect(m_model, &HistoryModel::pageLoaded, this, [this] {
        // The first page selects the newest record, so its detail shows at once.
        if (!m_list->currentIndex().isValid() && m_model->rowCount() > 0)
            m_list->setCurrentIndex(m_model->index(0, 0));
        updateStatus();
    });
    connect(m_load, &QPushButton::clicked, this, &HistoryDialog::loadSelected);
    connect(m_certificate, &QPushButton::clicked, this, &HistoryDialog::saveCertificate);
    connect(m_print, &QPushButton::clicked, this, &HistoryDialog::printCertificate);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The model starts empty and idle, so this call always sets the filter and asks for the first
    // page. The dialog is not yet visible, so the count is not spoken.
    applyFilters();
    // The keys start in the tag filter, and a screen reader is told so.
    m_tag->setFocus();
}

HistoryDialog::~HistoryDialog() = default;

void HistoryDialog::applyFilters()
{
    RecordFilter f;
    f.tag = m_tag->text().trimmed();
    f.port = m_port->text().trimmed();
    if (m_sinceOn->isChecked())
        f.since = QDateTime(m_since->date(), QTime(0, 0), Qt::UTC);
    const QVariant outcome = m_outcome->currentData();
    if (outcome.isValid())
        f.outcome = JobRecord::Outcome(outcome.toInt());
    const RecordFilter &now = m_model->filter();
    // An unchanged filter is skipped only while the model holds rows, is reading or has an error.
    // A finished list that came back empty is read again, even with the same filter.
    if (m_model->rowCount() > 0 || m_model->fetching() || !m_model->lastError().isEmpty()) {
        if (now.tag == f.tag && now.port == f.port && now.since == f.since &&
            now.outcome == f.outcome)
            return;
    }
    m_model->setFilter(f);
    // The count is spoken once the list is read: the operator changed it, and cannot see it.
    m_speakCount = isVisible();
    updateStatus();
}

void HistoryDialog::refresh()
{
    // setFilter resets the limit and beforeId itself, so passing the same filter starts the list
    // again from the newest record.
    m_model->setFilter(m_model->filter());
    updateStatus();
}

void HistoryDialog::updateStatus()
{
    // An error takes precedence. "Reading" shows only while a page is out and nothing is listed
    // yet. Otherwise the line shows the row count, with its own text for exactly one row.
    if (!m_model->lastError().isEmpty())
        m_status->setText(T::text(T::kMsgCannotRead).arg(m_model->lastError()));
    else if (m_model->fetching() && m_model->rowCount() == 0)
        m_status->setText(T::text(T::kMsgReading));
    else
        m_status->setText(m_model->rowCount() == 1
                              ? T::text(T::kMsgShownOne)
                              : T::text(T::kMsgShown).arg(m_model->rowCount()));
    // When applyFilters calls this, the page is usually still out, so the count is spoken on the
    // later call from pageLoaded. The flag is then cleared, so the count is spoken only once.
    if (m_speakCount && !m_model->fetching()) {
        m_speakCount = false;
        m_spoken->say(m_status->text());
    }
}

void HistoryDialog::onCurrentChanged()
{
    const QModelIndex current = m_list->currentIndex();
    std::optional<JobRecord> record;
    // The row check guards the call made on modelReset, when the rows may already be gone.
    if (current.isValid() && current.row() < m_model->rowCount())
        record = m_model->record(current.row());
    m_detail->setRecord(record);
    const bool readable = record && !record->unreadable;
    // Load needs a table that can be loaded from the record; the certificate and print buttons
    // need only a readable record.
    const bool loadable = readable && RecordValues::of(*record).tableToLoad().has_value();
    m_load->setEnabled(loadable);
    m_certificate->setEnabled(readable);
    m_print->setEnabled(readable);
}

void HistoryDialog::loadSelected()
{
    // Works from the record in the detail view, which onCurrentChanged keeps in step with the
    // list's current row.
    const std::optional<JobRecord> &record = m_detail->record();
    if (!record)
        return;
    const std::optional<PointTable> table = RecordValues::of(*record).tableToLoad();
    if (!table) {
        // An unreadable record and a readable record with no table get different messages; in both
        // cases the window's table stays as it is.
        m_services.prompter->notify(T::text(MessageId::Title),
                                    record->unreadable
                                        ? T::text(T::kMsgRecordUnreadable).arg(record->id)
                                        : T::text(T::kMsgNothingToLoad),
                                    Prompter::Icon::Exclamation);
        return;
    }
    // The step name carries the record id, so the undo entry names the record its values came
    // from.
    Q_EMIT loadRequested(*table, T::text(T::kMsgStepLoadRecord).arg(record->id));
}

void HistoryDialog::saveCertificate()
{
    const std::optional<JobRecord> &record = m_detail->record();
    // With no file dialog service there is nothing to ask, so the method returns silently. It also
    // returns silently when the operator cancels and the path comes back empty.
    if (!record || !m_services.fileDialogs)
        return;
    const QString path = m_services.fileDialogs->getSaveFileName(
        QDir::homePath(), T::text(T::kMsgPdfFilter), QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    QString error;
    if (!Certificate::writePdf(path, *record, &error))
        m_services.prompter->notify(T::text(MessageId::Title),
                                    T::text(T::kMsgCertificateFailed).arg(error),
                                    Prompter::Icon::Exclamation);
}

void HistoryDialog::printCertificate()
{
    const std::optional<JobRecord> &record = m_detail->record();
    if (!record)
        return;
    // An unreadable record is reported instead of printed. The print button is already disabled
    // for one, but this public method can also be called directly.
    if (record->unreadable) {
        m_services.prompter->notify(T::text(MessageId::Title),
                                    T::text(T::kMsgRecordUnreadable).arg(record->id),
                                    Prompter::Icon::Exclamation);
        return;
    }
    if (!m_services.printers || !m_services.printers->available()) {
        m_services.prompter->notify(T::text(MessageId::Title), T::text(T::kMsgNoPrinter),
                                    Prompter::Icon::Exclamation);
        return;
    }
    // The page is drawn at Certificate::image's default of 150 dots per inch. A failed print
    // reports the failure text with an empty reason, since the printer call returns only a flag.
    if (!m_services.printers->printImageFitted(Certificate::image(*record)))
        m_services.prompter->notify(T::text(MessageId::Title),
                                    T::text(T::kMsgCertificateFailed).arg(QString()),
                                    Prompter::Icon::Exclamation);
}
