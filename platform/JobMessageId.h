#pragma once

#include "platform/MessageId.h"

// Catalogue ids of the job verdicts' texts, a port held by another program and who stored a
// record. Kept out of MessageId.h so a new text rebuilds only the files that say it; the texts
// are in MessageTable beside the others.
namespace JobMessageId {
inline constexpr MessageId ReasonInvalidReply = MessageId(2100);
inline constexpr MessageId ReasonAdapterPulled = MessageId(2101);
inline constexpr MessageId ReasonPortLostWriting = MessageId(2102);
inline constexpr MessageId SlotWrittenNotVerified = MessageId(2103);
inline constexpr MessageId VerdictWithReason = MessageId(2104);
inline constexpr MessageId SlotVerdictSpoken = MessageId(2105);
inline constexpr MessageId PortInUse = MessageId(2106);
inline constexpr MessageId PortInUseBy = MessageId(2107);
inline constexpr MessageId StoredByAt = MessageId(2108);
inline constexpr MessageId StoredBy = MessageId(2109);
inline constexpr MessageId StoredAt = MessageId(2110);
inline constexpr MessageId StoredByColumn = MessageId(2111);
inline constexpr MessageId UnknownWord = MessageId(2112);
}  // namespace JobMessageId
