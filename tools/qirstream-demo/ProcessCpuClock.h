#pragma once

namespace qirstream_demo {

// CPU time (user and system) that the whole process has used so far, in milliseconds.
class ProcessCpuClock {
public:
    static double NowMs();
};

}  // namespace qirstream_demo
