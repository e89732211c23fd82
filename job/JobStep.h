#pragma once

// What happened to one exchange of one item on the line: a write, or a read.
enum class JobStep {
    NotAttempted,  // the request was never sent
    Done,          // read and stored, or written and acknowledged
    NoReply,       // no reply, or a cut one, within the reply time
    Refused,       // NAK, with its code
    BadData,       // accepted, but without a value
    PortLost,      // the port failed or closed
    Unconfirmed,   // a write sent without a valid reply: the converter may hold it or not
    Confirmed,     // such a write whose value was then read back as written
    InvalidReply,  // answered, but spoiled: a wrong BCC or a reply of no known form
};
