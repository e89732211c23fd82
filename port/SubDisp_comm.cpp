#include "port/SubDisp_comm.h"

#include "platform/PortSetting.h"
#include "platform/Beeper.h"
#include "platform/MessageCatalogue.h"
#include "platform/Twips.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

SubDisp_comm::SubDisp_comm(Beeper &beeper, SettingsStore &settings, QString &portText,
                           QWidget *parent)
    : QDialog(parent),
      m_beeper(beeper),
      m_settings(settings),
      m_portText(portText)
{
    setObjectName(QStringLiteral("SubDisp_comm"));
    setFixedSize(Twips::px(4635), Twips::px(1785));
    setWindowTitle(MessageCatalogue::text(253));

    m_frame1 = new QGroupBox(MessageCatalogue::text(253), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setGeometry(Twips::rect(150, 240, 4335, 645));

    m_cmbPort = new QComboBox(m_frame1);
    m_cmbPort->setObjectName(QStringLiteral("Cmb_port"));
    m_cmbPort->setEditable(true);
    m_cmbPort->setInsertPolicy(QComboBox::NoInsert);
    m_cmbPort->addItems(PortSetting::portNames());
    m_cmbPort->setCurrentIndex(-1);
    m_cmbPort->setGeometry(Twips::rect(180, 240, 1035, 300).adjusted(0, 0, 12, 4));

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("Command1_0"));
    m_ok->setGeometry(Twips::rect(1860, 1110, 1245, 495));
    m_cancel = new QPushButton(MessageCatalogue::text(30), this);
    m_cancel->setObjectName(QStringLiteral("Command1_1"));
    m_cancel->setGeometry(Twips::rect(3210, 1110, 1245, 495));

    // Typing into the edit field may match an entry; only a choice from the list counts.
    // QComboBox turns finished typing that matches an entry into an activation; that one is
    // ignored, while a choice from the list (highlighted first) or by the arrow keys counts.
    connect(m_cmbPort->lineEdit(), &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(m_cmbPort, &QComboBox::highlighted, this, [this] { m_typed = false; });
    connect(m_cmbPort, &QComboBox::activated, this, [this](int index) {
        if (m_typed)
            m_typed = false;
        else
            m_selected = index;
    });

    setTabOrder(m_cmbPort, m_cancel);
    setTabOrder(m_cancel, m_ok);
    connect(m_ok, &QPushButton::clicked, this, [this] { Command1_Click(0); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { Command1_Click(1); });
}

void SubDisp_comm::Command1_Click(int index)
{
    m_beeper.beep();
    if (index == 0) {
        if (m_selected >= 0 && m_selected < PortSetting::kPortCount)
            m_portText = PortSetting::portNames().at(m_selected);
        PortSetting::store(m_settings, m_portText);
        accept();
    } else {
        reject();
    }
}

void SubDisp_comm::selectEntry(int index)
{
    m_selected = index;
    m_cmbPort->setCurrentIndex(index);
}
