/*
 * Gives each reviewer-signature message a fixed catalogue id as an inline constexpr MessageId, so
 * every translation unit shares one definition and the ids can be used in constant expressions.
 * The ids run without gaps from 2500 to 2526, so 2527 to 2529 of the stated range are still
 * unused.
 */
#pragma once

#include "platform/MessageId.h"

// Catalogue ids of the reviewers' signatures: meanings, the signature line, refusals and the
// check's faults (2500-2529). The texts are in MessageTable beside the others.
namespace SignatureMessageId {
// The three signature meanings take the first ids.
inline constexpr MessageId Reviewed = MessageId(2500);
inline constexpr MessageId Approved = MessageId(2501);
inline constexpr MessageId Rejected = MessageId(2502);
inline constexpr MessageId SignedLine = MessageId(2503);
inline constexpr MessageId CommentLine = MessageId(2504);
inline constexpr MessageId Heading = MessageId(2505);
inline constexpr MessageId NoSignatures = MessageId(2506);
// The refusals run from 2507 to 2518, one id for each reason a request can stop.
inline constexpr MessageId NeedsServer = MessageId(2507);
inline constexpr MessageId NotUpgraded = MessageId(2508);
inline constexpr MessageId LoginRequired = MessageId(2509);
inline constexpr MessageId LoginRefused = MessageId(2510);
inline constexpr MessageId Unreachable = MessageId(2511);
inline constexpr MessageId NotReviewer = MessageId(2512);
inline constexpr MessageId NoSuchRecord = MessageId(2513);
inline constexpr MessageId WrongSha256 = MessageId(2514);
inline constexpr MessageId RecordAltered = MessageId(2515);
inline constexpr MessageId CommentRequired = MessageId(2516);
inline constexpr MessageId CommentTooLong = MessageId(2517);
inline constexpr MessageId DatabaseError = MessageId(2518);
// The check's faults follow as 2519 to 2523, with the fault line first.
inline constexpr MessageId FaultLine = MessageId(2519);
inline constexpr MessageId FaultContentChanged = MessageId(2520);
inline constexpr MessageId FaultLinkBroken = MessageId(2521);
inline constexpr MessageId FaultHashChanged = MessageId(2522);
inline constexpr MessageId FaultWrongRecord = MessageId(2523);
// The success and summary ids come last, after the faults rather than beside the meanings.
inline constexpr MessageId Signed = MessageId(2524);
inline constexpr MessageId SignaturesIntact = MessageId(2525);
inline constexpr MessageId MoreSignatures = MessageId(2526);
}  // namespace SignatureMessageId
