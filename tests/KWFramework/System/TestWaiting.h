#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace KW::Testing {

// Polls the condition until it holds or a generous limit passes; for waiting
// on other threads without assuming how fast they run.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Lets other threads run long enough to do what they should not do.
inline void Settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

} // namespace KW::Testing
