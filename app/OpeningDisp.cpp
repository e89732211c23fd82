/*
 * Builds a fixed-size dialog with a drawn picture, captions, a port list and OK and Exit buttons,
 * and reads the stored port into the caller's string while it is built. OK copies the chosen port
 * name into that string, stores it and accepts. Exit beeps and asks yes or no, and leaves only on
 * yes. A close by the frame skips the question and goes through leave() too, and m_leaving lets
 * later close events pass. Escape does nothing, because reject() is empty.
 */
#include "app/OpeningDisp.h"

#include "platform/Beeper.h"
#include "platform/MessageCatalogue.h"
#include "platform/PortSetting.h"
#include "platform/Prompter.h"
#include "platform/Services.h"
#include "platform/SettingsStore.h"
#include "platform/Twips.h"
#include "platform/gui/SpokenLine.h"
#include "platform/gui/SpokenValue.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {
// The design image of the opening screen: the product's characteristic on a grid.
QPixmap openingPicture(const QSize &size)
{
    // Grid lines every 12 pixels on a dark fill, then a 25-point white curve where y = height * (1
    // - t²(3 - 2t)); at t = 0.5 the factor is 0.5, so the curve crosses mid-height at mid-width,
    // rising from bottom left to top right.
    QPixmap pixmap(size);
    pixmap.fill(QColor(0, 0, 128));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(64, 96, 192), 1));
    for (int x = 0; x < size.width(); x += 12)
        p.drawLine(x, 0, x, size.height());
    for (int y = 0; y < size.height(); y += 12)
        p.drawLine(0, y, size.width(), y);
    p.setPen(QPen(Qt::white, 2));
    QPolygonF curve;
    for (int i = 0; i <= 24; ++i) {
        const double t = i / 24.0;
        curve << QPointF(t * size.width(), size.height() * (1.0 - t * t * (3 - 2 * t)));
    }
    p.drawPolyline(curve);
    return pixmap;
}
}  // namespace

OpeningDisp::OpeningDisp(Services &services, QString &portText, QWidget *parent)
    : QDialog(parent),
      m_services(services),
      m_portText(portText)
{
    setObjectName(QStringLiteral("OpeningDisp"));
    setWindowTitle(QStringLiteral("KURVIX-7"));
    setFixedSize(Twips::px(6420), Twips::px(3960));

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setGeometry(Twips::rect(240, 240, 1680, 3000));
    // The size is read after setGeometry, so the pixmap is drawn at the label's placed size.
    picture->setPixmap(openingPicture(picture->size()));
    picture->setAccessibleName(MessageCatalogue::text(MessageId::Logo));

    m_lblType0 = new QLabel(this);
    m_lblType0->setObjectName(QStringLiteral("Lbl_Type0"));
    m_lblType0->setGeometry(Twips::rect(2160, 240, 4080, 285));

    auto *type1 = new QLabel(QStringLiteral("Console software for LNQP, LNRP"), this);
    type1->setObjectName(QStringLiteral("Lbl_Type1"));
    type1->setGeometry(Twips::rect(2160, 720, 4080, 285));

    auto *type2 = new QLabel(QStringLiteral("KURVIX-7"), this);
    type2->setObjectName(QStringLiteral("LblType2"));
    QFont big = type2->font();
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    type2->setFont(big);
    type2->setGeometry(Twips::rect(2160, 1140, 4080, 600));

    m_lblPort = new QLabel(this);
    m_lblPort->setObjectName(QStringLiteral("Lbl_Port"));
    m_lblPort->setGeometry(Twips::rect(2160, 2040, 2400, 285));

    m_cmbPort = new QComboBox(this);
    m_cmbPort->setObjectName(QStringLiteral("Cmb_port"));
    // The same list that Cmd_OK_Click indexes with currentIndex(), so a row number and a name in
    // it stay paired.
    m_cmbPort->addItems(PortSetting::portNames());
    m_cmbPort->setGeometry(Twips::rect(2160, 2400, 1500, 330));

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("Cmd_OK_0"));
    m_ok->setGeometry(Twips::rect(2880, 3240, 1455, 495));
    m_ok->setDefault(true);
    m_exit = new QPushButton(this);
    m_exit->setObjectName(QStringLiteral("Cmd_OK_1"));
    m_exit->setGeometry(Twips::rect(4680, 3240, 1455, 495));

    // Index 0 is OK and 1 is Exit, as Cmd_OK(index) hands them out.
    connect(m_ok, &QPushButton::clicked, this, [this] { Cmd_OK_Click(0); });
    connect(m_exit, &QPushButton::clicked, this, [this] { Cmd_OK_Click(1); });

    // Load handling.
    m_lblType0->setText(MessageCatalogue::text(MessageId::Maker));
    m_lblPort->setText(MessageCatalogue::text(MessageId::PortsLabel));
    // The label names the list; on Linux a reader takes the name from this tie.
    m_lblPort->setBuddy(m_cmbPort);
    // Copied from the label's text, so it must come after the setText above.
    m_cmbPort->setAccessibleName(m_lblPort->text());
    // Heard, not seen: the port as the box takes the focus and as the keys change it.
    auto *spoken = new SpokenLine(this);
    // Zero size: it takes no room on the screen.
    spoken->setGeometry(0, 0, 0, 0);
    new SpokenValue(m_cmbPort, spoken);
    m_exit->setText(MessageCatalogue::text(MessageId::ButtonExit));
    // The caller's string holds the stored port from here on, even if the operator later leaves.
    m_portText = PortSetting::read(*m_services.settings);
    m_cmbPort->setCurrentIndex(PortSetting::listIndexFor(m_portText));
}

void OpeningDisp::Cmd_OK_Click(int index)
{
    if (index == 0) {
        const int selected = m_cmbPort->currentIndex();
        // currentIndex() is -1 when the list is empty; then the port read at construction is kept
        // and stored again.
        if (selected >= 0 && selected < PortSetting::kPortCount)
            m_portText = PortSetting::portNames().at(selected);
        PortSetting::store(*m_services.settings, m_portText);
        accept();
        return;
    }
    m_services.beeper->beep();
    // Only a yes ends the dialog; on no it stays open for another choice.
    if (m_services.prompter->askYesNo(MessageCatalogue::text(MessageId::Title),
                                      MessageCatalogue::text(MessageId::AskClose),
                                      Prompter::Icon::Question))
        leave();
}

void OpeningDisp::closeEvent(QCloseEvent *event)
{
    // Lets the close pass once OK has accepted or leave() has begun, so leave() is not entered
    // twice.
    if (result() == QDialog::Accepted || m_leaving) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    leave();
}

void OpeningDisp::leave()
{
    // Set before done() so that any close event done() brings is let through by closeEvent.
    m_leaving = true;
    done(QDialog::Rejected);
}
