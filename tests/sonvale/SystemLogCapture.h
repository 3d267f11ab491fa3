// Catches what the loaded plug-in sends to the system log: the test binary defines syslog itself,
// and the plug-in, loaded into this process, binds to that definition.
#pragma once

#include <string>
#include <vector>

namespace SonvaleTest {

class SystemLogCapture {
public:
    SystemLogCapture();  // starts empty
    std::vector<std::string> Lines() const;
    std::vector<int> Priorities() const;
};

} // namespace SonvaleTest
