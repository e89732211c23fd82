/*
 * Maps job outcomes to exit codes and gives the identification check's verdict from whether the
 * session was online and which model code was read.
 */
#include "cli/OutcomeJudge.h"

#include "session/ConverterSession.h"

ExitCode::Code OutcomeJudge::exitCodeOf(JobRecord::Outcome outcome)
{
    // Failed items, a cancel, an ended or an interrupted job share ItemsFailed, which is also the
    // fallback for any value the switch does not name.
    switch (outcome) {
    case JobRecord::Outcome::Ok:
        return ExitCode::Success;
    case JobRecord::Outcome::Differences:
        return ExitCode::Differences;
    case JobRecord::Outcome::KeysInUse:
    case JobRecord::Outcome::KeysDuringWrite:
        return ExitCode::KeysInUse;
    case JobRecord::Outcome::WrongModel:
    case JobRecord::Outcome::NoConnection:
        return ExitCode::NoConnection;
    case JobRecord::Outcome::ItemsFailed:
    case JobRecord::Outcome::Cancelled:
    case JobRecord::Outcome::Ended:
    case JobRecord::Outcome::Interrupted:
        break;
    }
    return ExitCode::ItemsFailed;
}

OutcomeJudge::Verdict OutcomeJudge::judgeIdentity(bool online, qint16 modelCode)
{
    if (online)
        return {ExitCode::Success, JobOutcome::Ok};
    // The session tells only "not online"; a model code read that is not ours is the other model.
    if (modelCode != 0 && modelCode != ConverterSession::kSupportedModel)
        return {ExitCode::NoConnection, JobOutcome::WrongModel};
    // A model code of 0 means none was read, so it falls through to plain no connection rather
    // than a wrong model.
    return {ExitCode::NoConnection, JobOutcome::NoConnection};
}

QString OutcomeJudge::fileErrorWord() { return QStringLiteral("file-error"); }

QStringList OutcomeJudge::runWords() { return JobRecord::outcomeWords() << fileErrorWord(); }
