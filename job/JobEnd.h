#pragma once

// How a job on one port ended.
enum class JobEnd {
    Completed,        // every item was tried
    KeysAtProbe,      // the key-operation probe was refused: nothing written
    KeysDuringWrite,  // a write was refused for key operation: the job stopped there
    Cancelled,        // the operator stopped it
    WrongModel,       // the identification check read another model
    NoConnection,     // the port did not open or the converter did not answer
    Ended,            // the program ended during the job
};
