#pragma once

// The part of a job on the line now, as the engine runs it; the fronts show it.
enum class JobPhase {
    Checking,     // the identification check before the first frame of the job
    AsFound,      // a write's read of the values found, before any write
    Writing,      // the writes
    Reading,      // a read, a verify's or a compare's
    ReadingBack,  // a verified write's read-back
};
