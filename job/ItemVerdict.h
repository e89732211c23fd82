#pragma once

// One item's verdict, decided once by JobVerdict from what happened on the line. Only Ok passes.
enum class ItemVerdict {
    Ok,                  // read (the expected value, where one was expected), or written and
                         // read back as written
    WrittenNotVerified,  // written and acknowledged, no read-back asked: never a pass
    NotReadBack,         // written and acknowledged; the read-back asked for was not reached
    Differs,             // read, and not the expected value (or read back not as written)
    NotSent,             // the request was never sent
    NoReply,
    Refused,  // with its code
    BadData,
    PortLost,
    Unconfirmed,  // written without a valid reply, not settled by a read-back
    InvalidReply,
};
