#pragma once

// A job's outcome, derived from how it ended and its items' verdicts (JobVerdict::outcomeAt).
// The records keep it by a word of its own; the order is the records' too.
enum class JobOutcome {
    Ok,               // every item as it should be (a write without read-back: every one written)
    Differences,      // every item read, some not the expected value
    ItemsFailed,      // some item neither read nor known written
    Cancelled,        // the operator stopped it
    KeysInUse,        // refused at the key-operation probe: nothing written
    KeysDuringWrite,  // a write was refused for key operation
    WrongModel,
    NoConnection,
    Ended,        // the program ended during the job
    Interrupted,  // the program stopped without a word (killed, power cut) during the job
};
