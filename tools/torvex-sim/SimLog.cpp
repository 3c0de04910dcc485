/*
 * Writes time-stamped lines to the log file, standard error, both or neither; a message becomes
 * such a line with its bytes in hexadecimal, and nothing is formatted while neither output is on.
 */
#include "tools/torvex-sim/SimLog.h"

#include <cerrno>

namespace TorvexSim {

SimLog::SimLog() : mStart(std::chrono::steady_clock::now()) {}

SimLog::~SimLog()
{
    if (mFile)
        std::fclose(mFile);
}

int SimLog::OpenFile(const std::string& path)
{
    // The log grows line by line while the device runs, so it is appended to
    // rather than replaced; each line is flushed as it is written.
    std::FILE* file = std::fopen(path.c_str(), "ae");
    if (!file)
        return -errno;
    // The earlier file is closed only once the new one is open, so a failed open leaves the
    // logging as it was.
    if (mFile)
        std::fclose(mFile);
    mFile = file;
    return 0;
}

void SimLog::Line(std::string_view text)
{
    if (!Enabled())
        return;
    // A steady clock keeps the stamps from jumping when the system time is set; 12345 ms is
    // written as 12.345.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - mStart);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%lld.%03lld ", static_cast<long long>(elapsed.count() / 1000),
                  static_cast<long long>(elapsed.count() % 1000));
    for (std::FILE* stream : {mFile, mConsole ? stderr : nullptr}) {
        if (!stream)
            continue;
        std::fputs(stamp, stream);
        std::fwrite(text.data(), 1, text.size(), stream);
        std::fputc('\n', stream);
        std::fflush(stream);
    }
}

void SimLog::Message(std::string_view direction, std::string_view what, std::span<const uint8_t> bytes)
{
    // Checked here as well as in Line, so that no hexadecimal text is built for a line that goes
    // nowhere.
    if (!Enabled())
        return;
    std::string text(direction);
    text += ' ';
    text += what;
    text += " | ";
    text += Hex(bytes);
    Line(text);
}

std::string SimLog::Hex(std::span<const uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (uint8_t byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

} // namespace TorvexSim
