#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace TorvexSim {

// What the simulated device does, one line per event, each stamped with the
// seconds since the log was made: to a file (--log), to standard error
// (-DEBUG_CONSOLE), to both or to neither. Only the simulator's main thread writes.
class SimLog {
public:
    SimLog();
    ~SimLog();
    SimLog(const SimLog&) = delete;
    SimLog& operator=(const SimLog&) = delete;

    // Appends to the file; 0 or a negative errno value.
    int OpenFile(const std::string& path);
    void SetConsole(bool console) { mConsole = console; }
    bool Enabled() const { return mFile != nullptr || mConsole; }

    void Line(std::string_view text);
    // A message: what it is, then its bytes in hexadecimal.
    void Message(std::string_view direction, std::string_view what, std::span<const uint8_t> bytes);

    static std::string Hex(std::span<const uint8_t> bytes);

private:
    const std::chrono::steady_clock::time_point mStart;
    std::FILE* mFile = nullptr;
    bool mConsole = false;
};

} // namespace TorvexSim
