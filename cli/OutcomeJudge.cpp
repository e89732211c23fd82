#include "cli/OutcomeJudge.h"

namespace {

bool allDone(const std::array<JobReport::Item, PointTable::kSize> &items)
{
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k) {
        if (items.at(std::size_t(k)) != JobReport::Item::Done)
            return false;
    }
    return true;
}

}  // namespace

OutcomeJudge::Verdict OutcomeJudge::judge(const JobReport &report,
                                          const std::optional<PointTable> &expected)
{
    switch (report.end) {
    case JobReport::End::KeysAtProbe:
        return {ExitCode::KeysInUse, QStringLiteral("keys-in-use")};
    case JobReport::End::KeysDuringWrite:
        return {ExitCode::KeysInUse, QStringLiteral("keys-during-write")};
    case JobReport::End::WrongModel:
        return {ExitCode::NoConnection, QStringLiteral("wrong-model")};
    case JobReport::End::NoConnection:
        return {ExitCode::NoConnection, QStringLiteral("no-connection")};
    case JobReport::End::Cancelled:
    case JobReport::End::Ended:
        return {ExitCode::ItemsFailed, QStringLiteral("cancelled")};
    case JobReport::End::Completed:
        break;
    }
    const bool download = report.job == JobReport::Job::Download;
    // A write without a valid reply counts as done once the read-back showed it in the converter.
    bool itemsOk = report.notDone().isEmpty();
    if (download && report.verified)
        itemsOk = itemsOk && allDone(report.readItems);
    if (!itemsOk)
        return {ExitCode::ItemsFailed, QStringLiteral("items-failed")};
    const bool compares = expected && (!download || report.verified);
    if (compares && !report.differences(*expected).isEmpty())
        return {ExitCode::Differences, QStringLiteral("differences")};
    return {ExitCode::Success, QStringLiteral("ok")};
}

OutcomeJudge::Verdict OutcomeJudge::judge(ConverterSession::Refusal why)
{
    if (why == ConverterSession::Refusal::WrongModel)
        return {ExitCode::NoConnection, QStringLiteral("wrong-model")};
    return {ExitCode::NoConnection, QStringLiteral("no-connection")};
}

OutcomeJudge::Verdict OutcomeJudge::judgeIdentity(bool online, qint16 modelCode)
{
    if (online)
        return {ExitCode::Success, QStringLiteral("ok")};
    // The session tells only "not online"; a model code read that is not ours is the other model.
    if (modelCode != 0 && modelCode != ConverterSession::kSupportedModel)
        return {ExitCode::NoConnection, QStringLiteral("wrong-model")};
    return {ExitCode::NoConnection, QStringLiteral("no-connection")};
}

QString OutcomeJudge::itemWord(JobReport::Item item, QChar code)
{
    switch (item) {
    case JobReport::Item::Done:
        return QStringLiteral("ok");
    case JobReport::Item::NoReply:
        return QStringLiteral("no-reply");
    case JobReport::Item::Unconfirmed:
        return QStringLiteral("unconfirmed");
    case JobReport::Item::Refused:
        return code.isNull() ? QStringLiteral("refused") : QStringLiteral("refused:") + code;
    case JobReport::Item::BadData:
        return QStringLiteral("bad-data");
    case JobReport::Item::PortLost:
        return QStringLiteral("port-lost");
    case JobReport::Item::InvalidReply:
        return QStringLiteral("invalid-reply");
    case JobReport::Item::NotAttempted:
        break;
    }
    return QStringLiteral("not-sent");
}

QString OutcomeJudge::itemVerdict(const JobReport &report, int item,
                                  const std::optional<PointTable> &expected, QChar readCode)
{
    const auto k = std::size_t(item);
    const bool download = report.job == JobReport::Job::Download;
    if (report.confirmedByReadBack(item))
        return QStringLiteral("ok");
    // A value read back that is not the one sent: the unconfirmed write did not take.
    if (download && report.verified && report.items.at(k) == JobReport::Item::Unconfirmed &&
        report.readItems.at(k) == JobReport::Item::Done)
        return QStringLiteral("differs");
    if (report.items.at(k) != JobReport::Item::Done)
        return itemWord(report.items.at(k), report.codes.at(k));
    if (download && !report.verified)
        return QStringLiteral("ok");
    if (download && report.readItems.at(k) != JobReport::Item::Done)
        return itemWord(report.readItems.at(k), readCode);
    if (expected && report.values.at(k) != expected->value(item))
        return QStringLiteral("differs");
    return QStringLiteral("ok");
}
