#include "MidiTestSupport.h"

#include "Platform/Midi/AlsaMidiBackend.h"
#include "Platform/Midi/MidiSystem.h"
#include "Platform/Midi/VirtualMidiDevice.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace Platform;
using namespace MidiTest;

namespace {

bool HasSoundSystem()
{
    return ::access("/dev/snd", F_OK) == 0;
}

// The card's first port of a direction carries its name alone, whatever
// the card's port count: a device whose bootloader offers one port where
// its firmware offers two is found by the same name in both.
TEST(AlsaMidiBackendTest, PortsAreNamedAfterTheirCard)
{
    struct Case {
        const char* card;
        std::size_t index;
        const char* name;
    };
    const Case cases[] = {
        {"Vantor TORVEX", 0, "Vantor TORVEX"},    // one port, or the first of two or three
        {"Vantor TORVEX", 1, "Vantor TORVEX 2"},  // the second of two or three
        {"Vantor TORVEX", 2, "Vantor TORVEX 3"},  // the third of three
        {"UM-ONE", 15, "UM-ONE 16"},
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlsaMidiBackend::PortName(c.card, c.index), c.name) << c.card << " " << c.index;
}

// Where a card is plugged in, read from the resolved path of its sysfs
// device (a USB interface in its device's folder) or from its long name:
// one socket gives one connection whatever the card number or the speed
// the device enumerates at, another socket another; a card that is not on
// USB gives none.
TEST(AlsaMidiBackendTest, TellsACardsConnectionByItsUsbPath)
{
    struct Case {
        const char* what;
        const char* text;
        const char* connection;
    };
    const Case paths[] = {
        {"a root port", "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0", "USB 1-2"},
        {"its MIDI interface", "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.1", "USB 1-2"},
        {"another socket", "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0", "USB 1-3"},
        {"behind a hub", "/sys/devices/pci0000:00/0000:00:14.0/usb3/3-1/3-1.4/3-1.4:1.0", "USB 3-1.4"},
        {"a trailing slash", "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/", "USB 1-2"},
        {"a card on PCI", "/sys/devices/pci0000:00/0000:00:1f.3", ""},
        {"a kernel card", "/sys/devices/platform/snd_virmidi.0", ""},
        {"an interface outside its device", "/sys/devices/usb1/1-3/1-2:1.0", ""},
        {"no interface number", "/sys/devices/usb1/1-2/1-2:1", ""},
        {"", "", ""},
    };
    for (const Case& c : paths)
        EXPECT_EQ(AlsaMidiBackend::ConnectionFromDevicePath(c.text), c.connection) << c.what;
    const Case names[] = {
        {"at high speed", "Vantor TORVEX at usb-0000:00:14.0-2, high speed", "usb-0000:00:14.0-2"},
        {"at full speed, as its bootloader", "Vantor TORVEX at usb-0000:00:14.0-2, full speed", "usb-0000:00:14.0-2"},
        {"on another socket", "Vantor TORVEX at usb-0000:00:14.0-3, high speed", "usb-0000:00:14.0-3"},
        {"a name that holds the words", "Hub at usb-x Box at usb-0000:00:14.0-1.2, super speed", "usb-0000:00:14.0-1.2"},
        {"without the speed", "Vantor TORVEX at usb-xhci-hcd.0.auto-1", "usb-xhci-hcd.0.auto-1"},
        {"a card on PCI", "HDA Intel PCH at 0xf7f30000 irq 130", ""},
        {"", "", ""},
    };
    for (const Case& c : names)
        EXPECT_EQ(AlsaMidiBackend::ConnectionFromLongName(c.text), c.connection) << c.what;
}

// The sysfs link of a card is followed to its device; without it (or for a
// card that is not on USB) the long name tells the connection.
TEST(AlsaMidiBackendTest, ReadsACardsConnectionFromSysfsElseItsLongName)
{
    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / ("alsa-sysfs-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    const std::filesystem::path usb = root / "devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0";
    const std::filesystem::path pci = root / "devices/pci0000:00/0000:00:1f.3";
    std::filesystem::create_directories(usb);
    std::filesystem::create_directories(pci);
    std::filesystem::create_directories(root / "class/sound/card1");
    std::filesystem::create_directories(root / "class/sound/card4");
    std::filesystem::create_directories(root / "class/sound/card0");
    std::filesystem::create_directory_symlink("../../../devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0",
                                              root / "class/sound/card1/device");
    std::filesystem::create_directory_symlink(usb, root / "class/sound/card4/device");
    std::filesystem::create_directory_symlink(pci, root / "class/sound/card0/device");
    const std::string longName = "Vantor TORVEX at usb-0000:00:14.0-2, full speed";

    EXPECT_EQ(AlsaMidiBackend::CardConnection(root.string(), 1, longName), "USB 1-2");
    EXPECT_EQ(AlsaMidiBackend::CardConnection(root.string(), 4, "Vantor TORVEX at usb-0000:00:14.0-2, high speed"),
              "USB 1-2")
        << "the same socket under another card number";
    EXPECT_EQ(AlsaMidiBackend::CardConnection(root.string(), 0, "HDA Intel PCH at 0xf7f30000 irq 130"), "");
    EXPECT_EQ(AlsaMidiBackend::CardConnection(root.string(), 7, longName), "usb-0000:00:14.0-2") << "no sysfs entry";
    std::filesystem::remove_all(root);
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
