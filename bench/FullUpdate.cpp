// A full update of a 1 MiB image by the bootloader protocol object against
// the simulated device over virtual MIDI ports. The elapsed time is set
// against the protocol's own floor, measured in the same run: 5 ms after
// every data packet that waits for no answer, plus every awaited exchange
// at the device's answer time (the mean round trip of a version request),
// and against the plain floor of 5 ms per unacknowledged packet alone.
//
// The pacing is read on the sender's side: the protocol object records,
// through its clock, when each send began and returned; the quiet time from
// the return of an unacknowledged packet's send to the start of the next
// send must never be below 5 ms (min_quiet_us), and its mean shows what the
// pause costs beyond that (mean_quiet_us).
//
// Limits, over three runs: the median ratio against the floor at most 1.02,
// and no quiet time in any run below 5 ms. The program exits non-zero when
// either is missed.

#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/Midi/LMidiCaptureNotificationData.h"
#include "KWFramework/Midi/LWinmmMidiComm.h"
#include "KWFramework/Notification/LNotificationClient.h"
#include "KWFramework/System/TrafficLight.h"
#include "KWFramework/Utilities/Storage/Array.h"
#include "Panel/Engine/BootloaderMessages.h"
#include "Panel/Engine/LVantorMidiFirmwareUpdateTorvex.h"
#include "Panel/Engine/PacingClock.h"
#include "Panel/Engine/VantorImageWriter.h"
#include "Limits.h"
#include "tests/Support/TempFolder.h"
#include "Platform/System/Process.h"
#include "tests/Support/StartProgram.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kPrefixA = 0x00010203;
constexpr uint32_t kPrefixB = 0x00020001;
constexpr uint32_t kRegions = 4;
constexpr uint32_t kSectionsPerRegion = 4;
constexpr uint32_t kSectionLength = 64 * 1024;

// Opens a gate for every version answer the device sends.
class AnswerWatcher : public KW::LNotificationClient {
public:
    void ReceiveNotification(KW::NotificationDistributorRCPtr, KW::ConstNotificationRCPtr notification) override
    {
        const auto* data = notification->GetPayloadAs<KW::LMidiCaptureNotificationData>();
        if (data == nullptr)
            return;
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data->GetData()), data->GetCount());
        if (KW::IsBootloaderVersionAnswer(bytes))
            answered.SetGreen();
    }
    KW::TrafficLight answered;
};

std::vector<double> gRatios;
std::vector<double> gMinQuietMicroseconds;

KW::Array<std::int8_t> ToArray(const std::vector<uint8_t>& message)
{
    KW::Array<std::int8_t> bytes;
    for (uint8_t byte : message)
        bytes.Insert(bytes.GetCount(), static_cast<std::int8_t>(byte));
    return bytes;
}

void FullUpdate(benchmark::State& state)
{
    const TestSupport::TempFolder made("torvex-bench");
    if (made.Path().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = made.Path();
    ::setenv("KW_VIRTUAL_MIDI_DIR", (root + "/ports").c_str(), 1);
    TestSupport::ProgramLaunch launch;
    launch.arguments = {Platform::Process::ExecutableFolder() + "/torvex-sim", "--mode", "bootloader",
                        "--ready-file", root + "/ready"};
    launch.error = TestSupport::kKeepStream;
    pid_t simulator = 0;
    if (TestSupport::StartProgram(launch, simulator) != 0) {
        state.SkipWithError("cannot start torvex-sim");
        return;
    }
    while (!std::filesystem::exists(root + "/ready"))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    KW::VantorImageWriter::SampleOptions options;
    options.regionCount = kRegions;
    options.sectionsPerRegion = kSectionsPerRegion;
    options.sectionLength = kSectionLength;
    options.prefixA = kPrefixA;
    const std::vector<uint8_t> image = KW::VantorImageWriter::Sample(options).Write();

    const KW::RCPtr<KW::LMidiCommInterface> comm = KW::GetMidiComm();
    KW::LMidiCommInterface::Port capture;
    KW::LMidiCommInterface::Port render;
    comm->OpenCapturePort(u"Vantor TORVEX", capture, KW::LMidiCommInterface::Ambiguity::TakeFirst);
    comm->OpenRenderPort(u"Vantor TORVEX", render, KW::LMidiCommInterface::Ambiguity::TakeFirst);

    // The device's answer time: the mean round trip of a version request.
    const KW::RCPtr<AnswerWatcher> watcher(new AnswerWatcher);
    watcher->RegisterWithDistributor(comm, u"NID_MIDI_DATA_CAPTURED");
    std::vector<uint8_t> request;
    KW::BuildVersionRequestSysEx(request);
    constexpr int kRoundTrips = 50;
    const auto roundTripStart = Clock::now();
    for (int i = 0; i < kRoundTrips; ++i) {
        watcher->answered.SetRed();
        comm->SendByteArray(render, ToArray(request));
        watcher->answered.Wait(5000);
    }
    const double answerSeconds =
        std::chrono::duration<double>(Clock::now() - roundTripStart).count() / kRoundTrips;
    watcher->UnregisterFromAllDistributors();

    std::vector<uint8_t> hello;
    KW::BuildBootloaderHelloSysEx(hello, kPrefixA, kPrefixB);
    comm->SendByteArray(render, ToArray(hello));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // Packets per section, and of those the acknowledged ones.
    const uint32_t packets = (kSectionLength + 239) / 240;
    const uint32_t acknowledged = packets / 8;
    const uint32_t sections = kRegions * kSectionsPerRegion;
    const double unacknowledged = static_cast<double>(sections) * (packets - acknowledged);
    // Start, then per region select, descriptor and verify, plus the acknowledged packets.
    const double exchanges = 1.0 + kRegions * 3.0 + static_cast<double>(sections) * acknowledged;
    const double floorSeconds = unacknowledged * 0.005 + exchanges * answerSeconds + kRegions * 0.005;

    double elapsed = 0;
    bool updated = true;
    std::vector<KW::LVantorMidiFirmwareUpdateTorvex::SendTime> sends;
    for (auto _ : state) {
        KW::RCPtr<KW::LVantorMidiFirmwareUpdateTorvex> protocol;
        KW::LVantorMidiFirmwareUpdateTorvex::Create(protocol, kPrefixA, kPrefixB);
        sends.clear();
        sends.reserve(static_cast<size_t>(sections) * packets + 64 * kRegions);
        protocol->SetPacingClock(&KW::PacingClock::Steady());
        protocol->RecordSendTimes(&sends);
        const auto start = Clock::now();
        const KW::KWRESULT result = protocol->PerformUpdate(image, u"Vantor TORVEX", u"Vantor TORVEX");
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (result != KW::S_OK) {
            updated = false;
            state.SkipWithError("the update failed");
        }
    }
    double minQuiet = 0;
    double sumQuiet = 0;
    size_t quietCount = 0;
    for (size_t i = 0; i + 1 < sends.size(); ++i) {
        if (sends[i].command != 0xC7)
            continue;
        const double quiet =
            std::chrono::duration<double, std::micro>(sends[i + 1].began - sends[i].returned).count();
        minQuiet = quietCount == 0 ? quiet : std::min(minQuiet, quiet);
        sumQuiet += quiet;
        ++quietCount;
    }
    // How long the sends themselves take, and the acknowledged round trips.
    double sendSum = 0;
    size_t sendCount = 0;
    double ackSum = 0;
    size_t ackCount = 0;
    for (size_t i = 0; i < sends.size(); ++i) {
        if (sends[i].command == 0xC7) {
            sendSum += std::chrono::duration<double, std::micro>(sends[i].returned - sends[i].began).count();
            ++sendCount;
        } else if (sends[i].command == 0xC6 && i + 1 < sends.size()) {
            ackSum += std::chrono::duration<double, std::micro>(sends[i + 1].began - sends[i].began).count();
            ++ackCount;
        }
    }
    state.counters["mean_send_us"] = sendCount == 0 ? 0 : sendSum / static_cast<double>(sendCount);
    state.counters["mean_ack_us"] = ackCount == 0 ? 0 : ackSum / static_cast<double>(ackCount);
    const double plainFloorSeconds = unacknowledged * 0.005;
    state.counters["elapsed_s"] = elapsed;
    state.counters["floor_s"] = floorSeconds;
    state.counters["answer_ms"] = answerSeconds * 1000.0;
    state.counters["ratio"] = floorSeconds > 0 ? elapsed / floorSeconds : 0;
    state.counters["plain_floor_s"] = plainFloorSeconds;
    state.counters["ratio_plain"] = elapsed / plainFloorSeconds;
    state.counters["min_quiet_us"] = minQuiet;
    if (updated && floorSeconds > 0 && quietCount > 0) {
        gRatios.push_back(elapsed / floorSeconds);
        gMinQuietMicroseconds.push_back(minQuiet);
    }
    state.counters["mean_quiet_us"] = quietCount == 0 ? 0 : sumQuiet / static_cast<double>(quietCount);
    state.SetBytesProcessed(static_cast<int64_t>(sections) * kSectionLength);

    ::kill(simulator, SIGTERM);
    ::waitpid(simulator, nullptr, 0);
}
BENCHMARK(FullUpdate)->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A run that failed or was skipped gives no figure, and so misses both.
    BenchLimits::Require("full update against the protocol's floor", gRatios, BenchLimits::Bound::AtMost, 1.02);
    BenchLimits::RequireEach("least quiet time after an unacknowledged packet (us)", gMinQuietMicroseconds,
                             BenchLimits::Bound::AtLeast, 5000.0);
    return BenchLimits::Report();
}
