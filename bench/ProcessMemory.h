#pragma once

// This process's memory as the kernel and the allocator see it.
class ProcessMemory {
public:
    struct Sample {
        long rssKiB = -1;        // VmRSS
        long peakRssKiB = -1;    // VmHWM: the largest VmRSS so far
        long heapInUseKiB = -1;  // bytes handed out by malloc and not freed
    };
    static Sample sample();
};
