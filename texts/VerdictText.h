#pragma once

#include "job/JobVerdict.h"

#include <QChar>
#include <QString>

// A job's verdict in the operator's language, from the job core's typed verdict: the same words
// on the station's tile, in the window, on the command line and on the certificate.
class VerdictText {
public:
    // What a job's end is called: "PASS", "FAIL", "written, not verified".
    static QString standing(JobVerdict::Standing standing);
    // Why a job did not pass, on one line: "Y5 refused (code 3)", "X9 answered with a spoiled
    // reply", "adapter pulled at Y17: the unit is half written"; empty for a pass.
    // adapterGone: the port's device vanished (an adapter pulled), as the front saw it.
    static QString reason(const JobVerdict &verdict, int modelCode = 0, bool adapterGone = false);
    // One item's verdict with its name: "X5 refused (code 3)"; empty for Ok.
    static QString item(const JobVerdict &verdict, int item);
    // The standing and the reason: "FAIL: X5 refused (code 3)", "PASS".
    static QString verdictWithReason(const JobVerdict &verdict, int modelCode = 0,
                                     bool adapterGone = false);
    // What a station slot's verdict says aloud and to assistive tools:
    // "Slot 1, SN-00001, FAIL: X5 refused (code 3)".
    static QString slotVerdict(int slot, const QString &tag, const JobVerdict &verdict,
                               int modelCode = 0, bool adapterGone = false);
    // The job's outcome in the operator's language.
    static QString outcome(JobOutcome outcome);
};
