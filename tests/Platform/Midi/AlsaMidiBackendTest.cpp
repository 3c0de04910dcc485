#include "MidiTestSupport.h"

#include "Platform/Midi/AlsaMidiBackend.h"
#include "Platform/Midi/MidiSystem.h"
#include "Platform/Midi/VirtualMidiDevice.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace Platform;
using namespace MidiTest;

namespace {

bool HasSoundSystem()
{
    return ::access("/dev/snd", F_OK) == 0;
}

TEST(AlsaMidiBackendTest, PortsAreNamedAfterTheirCard)
{
    struct Case {
        const char* card;
        std::size_t ports;
        std::size_t index;
        const char* name;
    };
    const Case cases[] = {
        {"Vantor TORVEX", 1, 0, "Vantor TORVEX"},
        {"Vantor TORVEX", 2, 0, "Vantor TORVEX 1"},
        {"Vantor TORVEX", 2, 1, "Vantor TORVEX 2"},
        {"UM-ONE", 16, 15, "UM-ONE 16"},
        {"", 1, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlsaMidiBackend::PortName(c.card, c.ports, c.index), c.name) << c.card << " " << c.index;
}

TEST(AlsaMidiBackendTest, WithoutASoundSystemListsNothingAndPrintsNothing)
{
    if (HasSoundSystem())
        GTEST_SKIP() << "this machine has /dev/snd";
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    AlsaMidiBackend backend;
    const bool noInputs = backend.ListInputs().empty();
    const bool noOutputs = backend.ListOutputs().empty();
    std::unique_ptr<MidiInput> input;
    std::unique_ptr<MidiOutput> output;
    const MidiResult openedInput = backend.OpenInput("alsa:hw:0,0,0", {}, input);
    const MidiResult openedOutput = backend.OpenOutput("alsa:hw:0,0,0", output);
    // alsa-lib's own complaints go to the handler the backend installed.
    snd_rawmidi_t* raw = nullptr;
    const int rawOpened = snd_rawmidi_open(&raw, nullptr, "hw:0,0", SND_RAWMIDI_NONBLOCK);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(noInputs);
    EXPECT_TRUE(noOutputs);
    EXPECT_EQ(openedInput, MidiResult::NotFound);
    EXPECT_EQ(openedOutput, MidiResult::NotFound);
    EXPECT_LT(rawOpened, 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

TEST(AlsaMidiBackendTest, MalformedIdsAreRefused)
{
    AlsaMidiBackend backend;
    for (const char* id : {"alsa:hw:1,0", "alsa:hw:a,0,0", "alsa:plug:x", "alsa:hw:1,0,0,", "alsa:hw:,0,0",
                           "alsa:hw:1,0,0 ", "virtual:TORVEX", "hw:1,0,0"}) {
        std::unique_ptr<MidiInput> input;
        std::unique_ptr<MidiOutput> output;
        EXPECT_EQ(backend.OpenInput(id, {}, input), MidiResult::InvalidArgument) << id;
        EXPECT_EQ(backend.OpenOutput(id, output), MidiResult::InvalidArgument) << id;
    }
}

class MidiSystemTest : public VirtualMidiTest {};

TEST_F(MidiSystemTest, ListsAlsaPortsFirstThenVirtualPortsAndOpensEitherById)
{
    ByteSink received;
    VirtualMidiDevice b("B", received.ReceiveCallback());
    VirtualMidiDevice a("A", nullptr);
    ASSERT_EQ(b.Publish(), MidiResult::Ok);
    ASSERT_EQ(a.Publish(), MidiResult::Ok);

    MidiSystem system;
    for (const auto& listed : {system.ListInputs(), system.ListOutputs()}) {
        ASSERT_GE(listed.size(), 2u);
        for (std::size_t i = 0; i + 2 < listed.size(); ++i)
            EXPECT_TRUE(AlsaMidiBackend::OwnsId(listed[i].id)) << listed[i].id;
        EXPECT_EQ(listed[listed.size() - 2], (MidiDeviceInfo{"virtual:A", "A"}));
        EXPECT_EQ(listed.back(), (MidiDeviceInfo{"virtual:B", "B"}));
        EXPECT_TRUE(HasSoundSystem() || listed.size() == 2u);
    }

    std::unique_ptr<MidiOutput> output;
    ASSERT_EQ(system.OpenOutput("virtual:B", output), MidiResult::Ok);
    ASSERT_EQ(output->SendShort(std::vector<std::uint8_t>{0xF8}), MidiResult::Ok);
    ASSERT_TRUE(received.WaitForBytes(1));
    std::unique_ptr<MidiInput> input;
    EXPECT_EQ(system.OpenInput("midi:B", {}, input), MidiResult::InvalidArgument);
    EXPECT_EQ(system.OpenInput("virtual:C", {}, input), MidiResult::NotFound);
}

} // namespace
