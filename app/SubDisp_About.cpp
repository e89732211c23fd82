/*
 * Builds the version dialog by hand, at a fixed size. Every child widget gets a position in twips,
 * converted by Twips, and an object name so it can be looked up by name. The OK button beeps and
 * then accepts, and versionText builds the version line from three build macros.
 */
#include "app/SubDisp_About.h"

#include "platform/Beeper.h"
#include "platform/MessageCatalogue.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

SubDisp_About::SubDisp_About(Beeper &beeper, QWidget *parent)
    : QDialog(parent),
      m_beeper(beeper)
{
    setObjectName(QStringLiteral("SubDisp_About"));
    setWindowTitle(MessageCatalogue::text(MessageId::VersionTitle));
    // A fixed size keeps the absolute child positions below valid, because the dialog cannot be
    // resized.
    setFixedSize(Twips::px(5355), Twips::px(2805));

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setGeometry(Twips::rect(240, 240, 540, 540));
    // The icon is scaled to the label's size, so the label's geometry must be set just above this.
    picture->setPixmap(
        QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(picture->size()));
    picture->setAccessibleName(MessageCatalogue::text(MessageId::Logo));

    auto *label1 = new QLabel(QStringLiteral("KURVIX-7"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = label1->font();
    bold.setBold(true);
    // The title font is 1.4 times the label's default point size.
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    label1->setFont(bold);
    label1->setGeometry(Twips::rect(1080, 240, 3600, 405));

    auto *label3 = new QLabel(QStringLiteral("Version"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->setGeometry(Twips::rect(1080, 780, 900, 285));

    // Kept as a member so Label4() can return it.
    m_label4 = new QLabel(versionText(), this);
    m_label4->setObjectName(QStringLiteral("Label4"));
    m_label4->setGeometry(Twips::rect(2040, 780, 1500, 285));

    auto *label2 = new QLabel(QStringLiteral("Copyright (C) VORTAL SYSTEMS CO., LTD."), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(Twips::rect(1080, 1260, 4080, 285));
    auto *label7 = new QLabel(QStringLiteral("All rights reserved."), this);
    label7->setObjectName(QStringLiteral("Label7"));
    label7->setGeometry(Twips::rect(1080, 1560, 4080, 285));

    m_command1 = new QPushButton(QStringLiteral("OK"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setGeometry(Twips::rect(3840, 2100, 1215, 495));
    // As the default button, it is pressed by Enter.
    m_command1->setDefault(true);
    connect(m_command1, &QPushButton::clicked, this, [this] {
        m_beeper.beep();
        accept();
    });
}

QString SubDisp_About::versionText()
{
    // arg writes each number as a plain decimal with no padding, so 1, 0 and 4 give "1.0.4".
    return QStringLiteral("%1.%2.%3")
        .arg(KURVIX_VERSION_MAJOR)
        .arg(KURVIX_VERSION_MINOR)
        .arg(KURVIX_VERSION_PATCH);
}
