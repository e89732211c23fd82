#include "entry/Setting_Disp.h"

#include "entry/EntryLogic.h"
#include "platform/Beeper.h"
#include "platform/MessageCatalogue.h"
#include "platform/Prompter.h"
#include "platform/Twips.h"
#include "platform/gui/ReaderLineEdit.h"
#include "platform/gui/SpokenLine.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace {
constexpr int kClientWidth = 4500;
constexpr int kClientHeight = 4305;
constexpr int kLabelHeight = 255;
constexpr int kButtonHeight = 495;
constexpr int kKeyWidth = 495;
constexpr std::array<int, 3> kKeyLefts{360, 840, 1320};
constexpr double kFieldPointSize = 15.75;

constexpr MessageId kMsgTitle = MessageId::Title;
constexpr MessageId kMsgCancel = MessageId::Cancel;
constexpr MessageId kMsgOutOfRange = MessageId::OutOfSettingRange;
constexpr MessageId kMsgDialogTitle = MessageId::SettingTitle;
constexpr MessageId kMsgCurrentValue = MessageId::CurrentValue;
constexpr MessageId kMsgRange = MessageId::SettingRange;
constexpr MessageId kMsgCheckInput = MessageId::CheckInput;
constexpr MessageId kMsgEntryHint = MessageId::EntryHint;
constexpr MessageId kMsgEntryDescription = MessageId::EntryDescription;
constexpr MessageId kMsgTitled = MessageId::PanelText;
constexpr MessageId kMsgSignKey = MessageId::SignKey;
constexpr MessageId kMsgClearKey = MessageId::ClearKey;

// The hint fills the gap between the field (bottom 1575) and the top key row (1800).
constexpr int kHintTop = 1575;
constexpr int kHintHeight = 225;

// Key left and top of each digit, by digit.
struct KeyPlace {
    int left;
    int top;
};
constexpr std::array<KeyPlace, 10> kDigitPlaces{{
    {kKeyLefts[0], 3240},  // 0
    {kKeyLefts[0], 2760},
    {kKeyLefts[1], 2760},
    {kKeyLefts[2], 2760},  // 1 2 3
    {kKeyLefts[0], 2280},
    {kKeyLefts[1], 2280},
    {kKeyLefts[2], 2280},  // 4 5 6
    {kKeyLefts[0], 1800},
    {kKeyLefts[1], 1800},
    {kKeyLefts[2], 1800},  // 7 8 9
}};

QLabel *makeLabel(QWidget *parent, const char *name, int left, int top, int width)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(Twips::rect(left, top, width, kLabelHeight));
    return label;
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &text, int left,
                        int top, int width)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(Twips::rect(left, top, width, kButtonHeight));
    return button;
}
}  // namespace

Setting_Disp::Setting_Disp(Prompter &prompter, Beeper &beeper, QWidget *parent)
    : QDialog(parent),
      m_prompter(prompter),
      m_beeper(beeper)
{
    setObjectName(QStringLiteral("Setting_Disp"));
    setModal(true);
    setFixedSize(Twips::px(kClientWidth), Twips::px(kClientHeight));
    setWindowTitle(MessageCatalogue::text(kMsgDialogTitle));

    m_label1 = makeLabel(this, "Label1", 120, 240, 1815);
    m_label1->setText(MessageCatalogue::text(kMsgCurrentValue));
    m_nowData = makeLabel(this, "Now_data", 2040, 240, 1215);
    // Runs on up to Limit_data (designed 1095 wide) so wider fonts than the design's keep the
    // caption whole.
    m_label2 = makeLabel(this, "Label2", 120, 600, 1320);
    m_label2->setText(MessageCatalogue::text(kMsgRange));
    m_limitData = makeLabel(this, "Limit_data", 1440, 600, 3015);
    m_changeData = makeLabel(this, "change_data", 2760, 1200, 1335);
    m_changeData->hide();

    // Set only by the dialog: every key goes through the filter, nothing is pasted or dropped.
    // Not read-only, though: a screen reader would call it so while typing works.
    m_dispSetdata = new ReaderLineEdit(this);
    m_dispSetdata->setObjectName(QStringLiteral("Disp_setdata"));
    m_dispSetdata->setGeometry(Twips::rect(360, 1080, 1935, kButtonHeight));
    m_dispSetdata->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_dispSetdata->setContextMenuPolicy(Qt::NoContextMenu);
    m_dispSetdata->setAcceptDrops(false);
    m_dispSetdata->setAttribute(Qt::WA_InputMethodEnabled, false);
    QFont fieldFont = m_dispSetdata->font();
    fieldFont.setPointSizeF(kFieldPointSize);
    fieldFont.setBold(true);
    m_dispSetdata->setFont(fieldFont);
    m_dispSetdata->installEventFilter(this);
    // The values are told with their captions and in the entry's description; tied to the hidden
    // raw value, a reader does not read them again on their own.
    m_nowData->setBuddy(m_changeData);
    m_limitData->setBuddy(m_changeData);
    m_spoken = new SpokenLine(this);
    m_spoken->setGeometry(0, 0, 0, 0);

    // The field shows the decimal point itself; operators new to it type one and wonder.
    m_entryHint = new QLabel(MessageCatalogue::text(kMsgEntryHint), this);
    m_entryHint->setObjectName(QStringLiteral("entryHint"));
    m_entryHint->setGeometry(Twips::rect(120, kHintTop, kClientWidth - 240, kHintHeight));
    QFont hintFont = m_entryHint->font();
    hintFont.setPointSizeF(hintFont.pointSizeF() * 0.85);
    m_entryHint->setFont(hintFont);
    m_entryHint->setForegroundRole(QPalette::PlaceholderText);

    for (int digit = 0; digit < kDigitKeys; ++digit) {
        const KeyPlace place = kDigitPlaces.at(static_cast<std::size_t>(digit));
        QPushButton *key = makeButton(this, QStringLiteral("Ten_key_%1").arg(digit),
                                      QString::number(digit), place.left, place.top, kKeyWidth);
        m_tenKey.at(static_cast<std::size_t>(digit)) = key;
        connect(key, &QPushButton::clicked, this, [this, digit] { Ten_key_Click(digit); });
    }
    m_command1 = makeButton(this, QStringLiteral("Command1"), QStringLiteral("+/-"), kKeyLefts[1],
                            3240, kKeyWidth);
    m_command2 = makeButton(this, QStringLiteral("Command2"), QStringLiteral("CE"), kKeyLefts[2],
                            3240, kKeyWidth);
    m_command3 =
        makeButton(this, QStringLiteral("Command3"), QStringLiteral("OK"), 2640, 2520, 1215);
    m_command4 = makeButton(this, QStringLiteral("Command4"), MessageCatalogue::text(kMsgCancel),
                            2640, 3240, 1215);
    connect(m_command1, &QPushButton::clicked, this, &Setting_Disp::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &Setting_Disp::Command2_Click);
    connect(m_command3, &QPushButton::clicked, this, &Setting_Disp::Command3_Click);
    connect(m_command4, &QPushButton::clicked, this, &Setting_Disp::Command4_Click);
    // Otherwise the dialog would promote the first key after the field to the default button.
    m_command3->setDefault(true);

    QWidget *previous = m_dispSetdata;
    const auto chain = [&previous](QWidget *next) {
        setTabOrder(previous, next);
        previous = next;
    };
    for (QPushButton *key : m_tenKey)
        chain(key);
    chain(m_command1);
    chain(m_command3);
    chain(m_command4);
    chain(m_command2);
    m_command1->setAccessibleName(MessageCatalogue::text(kMsgSignKey));
    m_command2->setAccessibleName(MessageCatalogue::text(kMsgClearKey));
    describeEntry();
    m_dispSetdata->setFocus();
}

QPushButton *Setting_Disp::Ten_key(int index) const
{
    return m_tenKey.at(static_cast<std::size_t>(index));
}

void Setting_Disp::setLimits(int lowerLimit, int upperLimit)
{
    m_lowerLimit = lowerLimit;
    m_upperLimit = upperLimit;
}

void Setting_Disp::setItemName(const QString &itemName)
{
    m_itemName = itemName;
    describeEntry();
}

void Setting_Disp::describeEntry()
{
    if (!m_itemName.isEmpty()) {
        const QString window = MessageCatalogue::text(kMsgTitled)
                                   .arg(MessageCatalogue::text(kMsgDialogTitle), m_itemName);
        if (accessibleName() != window)
            setAccessibleName(window);
        if (m_dispSetdata->accessibleName() != m_itemName)
            m_dispSetdata->setAccessibleName(m_itemName);
    }
    // Orca opens a dialog with its labels of three words or more that label nothing: each caption
    // carries its value, so the current value is heard before the range.
    // With its unit, as the table says it: "-5.0 %" (and three words in Japanese too).
    const QString current =
        m_label1->text() + QStringLiteral(": ") + m_nowData->text() + QStringLiteral(" %");
    if (m_label1->accessibleName() != current)
        m_label1->setAccessibleName(current);
    const QString range = m_label2->text() + QStringLiteral(": ") + m_limitData->text();
    if (m_label2->accessibleName() != range)
        m_label2->setAccessibleName(range);
    // The caller fills the current value and the range after creating the dialog.
    m_dispSetdata->setAccessibleDescription(
        MessageCatalogue::text(kMsgEntryDescription)
            .arg(m_label1->text(), m_nowData->text(), m_label2->text(), m_limitData->text()));
}

void Setting_Disp::showEvent(QShowEvent *event)
{
    describeEntry();
    QDialog::showEvent(event);
}

EntryLogic Setting_Disp::entry() const
{
    return EntryLogic(m_lowerLimit, m_upperLimit, m_changeData->text(), m_dispSetdata->text());
}

void Setting_Disp::apply(const EntryLogic &entry)
{
    m_changeData->setText(entry.raw());
    // Nothing selected: Orca would say "selected" and "Selection deleted" at every key, over
    // the value. A replaced text it does not say, so the new value is spoken on its own; not
    // before the dialog shows, whose opening reads the field.
    m_dispSetdata->setText(entry.field());
    if (isVisible() && m_dispSetdata->hasFocus())
        m_spoken->say(entry.field());
}

void Setting_Disp::notify(MessageId messageId)
{
    m_prompter.notify(MessageCatalogue::text(kMsgTitle), MessageCatalogue::text(messageId),
                      Prompter::Icon::None);
}

void Setting_Disp::outOfRange()
{
    notify(kMsgOutOfRange);
    apply(EntryLogic(m_lowerLimit, m_upperLimit));
    m_dispSetdata->setFocus();
}

void Setting_Disp::Ten_key_Click(int index)
{
    EntryLogic e = entry();
    e.appendDigit(index);
    e.render();
    apply(e);
    m_dispSetdata->setFocus();
}

void Setting_Disp::Command1_Click()
{
    EntryLogic e = entry();
    if (e.signKey() == EntryLogic::Verdict::OutOfRange)
        outOfRange();
    else
        apply(e);
}

void Setting_Disp::Command2_Click()
{
    apply(EntryLogic(m_lowerLimit, m_upperLimit));
    m_dispSetdata->setFocus();
}

void Setting_Disp::Command3_Click()
{
    EntryLogic e = entry();
    switch (e.ok()) {
    case EntryLogic::Verdict::EmptyField:
        notify(kMsgCheckInput);
        m_beeper.beep();
        m_dispSetdata->setFocus();
        return;
    case EntryLogic::Verdict::OutOfRange:
        outOfRange();
        return;
    case EntryLogic::Verdict::Accepted:
    case EntryLogic::Verdict::Stay:
        break;
    }
    m_beeper.beep();
    m_acceptedValue = e.value();
    m_acceptedText = m_dispSetdata->text();
    accept();
}

void Setting_Disp::Command4_Click() { reject(); }

void Setting_Disp::Disp_setdata_KeyPress(QChar typed)
{
    EntryLogic e = entry();
    if (e.keyPress(typed) == EntryLogic::Key::Ok) {
        Command3_Click();
        return;
    }
    apply(e);
}

void Setting_Disp::startNegative()
{
    EntryLogic e = entry();
    e.startNegative();
    apply(e);
}

bool Setting_Disp::eventFilter(QObject *watched, QEvent *event)
{
    // The middle button pastes the X selection into an editable field: not into this one.
    const bool mouse =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease;
    if (watched == m_dispSetdata && mouse &&
        static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton)
        return true;
    // Focus coming by Tab (and the dialog's own first focus, which is told as one) selects
    // the value, which a reader then calls "selected" before and after every key: the focus
    // comes as any other instead.
    if (watched == m_dispSetdata && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::ShortcutFocusReason) {
            QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
            QCoreApplication::sendEvent(m_dispSetdata, &plain);
            return true;
        }
    }
    if (watched != m_dispSetdata || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;  // focus still moves along the tab order
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Disp_setdata_KeyPress(QChar(EntryLogic::kEnter));
        return true;
    case Qt::Key_Backspace:
        Disp_setdata_KeyPress(QChar(EntryLogic::kBackspace));
        return true;
    default:
        break;
    }
    // Keys that type no character (arrows, Delete, modifiers) must not edit the field either.
    if (!key->text().isEmpty())
        Disp_setdata_KeyPress(key->text().at(0));
    return true;
}

void Setting_Disp::keyPressEvent(QKeyEvent *event)
{
    // Escape is an ordinary key here and must not cancel the entry.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
