#pragma once

#include "model/PointTable.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <chrono>
#include <memory>

class CommObject;
class QEventLoop;
class ConsoleView;
struct Services;

// The link to the converter: port bring-up, connection and model checks, the Timer1 sequencer
// with its read and write jobs, and the bulk upload and download commands.
class ConverterLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kCommNoCount = 53;
    static constexpr std::chrono::milliseconds kTimer1Interval{10};
    static constexpr std::chrono::milliseconds kTimer3Interval{3000};
    static constexpr std::chrono::milliseconds kShortWait{100};
    static constexpr int kCheckTiming = 200;  // ms, connection check
    static constexpr int kJobTiming = 300;    // ms, identification check and jobs
    static constexpr qint16 kSupportedModel = 1428;

    enum : qint16 { NoJob = 0, WriteJob = 3, ReadJob = 4 };

    ConverterLink(Services &services, ConsoleView &view, PointTable &table, QString &portText,
                  QObject *parent = nullptr);
    ~ConverterLink() override;

    // The command numbers of items 0 to 52.
    static std::array<QString, kCommNoCount> makeCommNoTable();
    const std::array<QString, kCommNoCount> &CommNoTable() const { return m_commNoTable; }

    // One exchange with the converter; an empty reply when it failed.
    QString Sendcomm(QString &stAdr, QString &Subadr, QString &Commod, QString &CommNo,
                     QString &Commdata, qint16 &retn);

    void communicate();
    void communicate1();
    void mnuUpload_Click();
    void mnuDownload_Click();
    void Timer1_Timer();
    void ReadPara_setflg();
    void ReadDataSet(const QString &tt, int com);
    void ShortWait();

    // The operator confirmed closing: stop the timer, release the port, and make a running job
    // return at its next step.
    void shutdown();
    // The operator refused closing: resume the ticking link where it was.
    void closeRefused();

    bool OnlineFlag() const { return m_onlineFlag; }
    bool LinkActive() const { return m_linkActive; }
    bool ModelMismatch() const { return m_modelMismatch; }
    qint16 ModelCode() const { return m_modelCode; }
    qint16 SeqState() const { return m_seqState; }
    QString StationAddress() const { return m_stationAddress; }
    bool jobRunning() const { return m_jobRunning; }
    CommObject *LNZCom() const { return m_com.get(); }

    QTimer &Timer1() { return m_timer1; }
    QTimer &Timer3() { return m_timer3; }
    QTimer &Timer4() { return m_timer4; }

private:
    void bringUp(int timing);
    void runWriteJob();
    void bulkCommand(bool upload);
    QString exchange(const QString &commod, const QString &commNo, const QString &data,
                     qint16 retn);

    Services &m_services;
    ConsoleView &m_view;
    PointTable &m_table;
    QString &m_portText;
    std::unique_ptr<CommObject> m_com;
    std::array<QString, kCommNoCount> m_commNoTable;

    QString m_stationAddress;
    bool m_onlineFlag = false;
    bool m_linkActive = false;
    bool m_modelMismatch = false;
    qint16 m_modelCode = 0;
    qint16 m_seqState = NoJob;
    bool m_waitDone = false;
    bool m_jobRunning = false;
    bool m_ending = false;
    QEventLoop *m_waitLoop = nullptr;

    QTimer m_timer1;
    QTimer m_timer3;
    QTimer m_timer4;
};
