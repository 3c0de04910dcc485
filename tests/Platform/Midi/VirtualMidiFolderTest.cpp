/*
 * Checks where virtual MIDI ports live on disk, which port names are accepted, and which folders a
 * publish agrees to use. The first two suites need no fixture. The fixture tests go through
 * Folder() or publish a VirtualMidiDevice, then look at the result on disk with stat and lstat. A
 * published port shows up as two sockets of the same name, one under in/ and one under out/ of the
 * root.
 */
#include "MidiTestSupport.h"

#include "Platform/Midi/VirtualMidiDevice.h"
#include "Platform/Midi/VirtualMidiFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <sys/stat.h>

using namespace Platform;
using namespace MidiTest;

namespace {

// The mask keeps the permission, setuid, setgid and sticky bits and drops the file type. If stat
// fails, the zeroed info makes this return 0, which no caller expects.
unsigned ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(VirtualMidiFolderRootTest, ComesFromTheEnvironment)
{
    struct Case {
        const char* virtualDir;
        const char* runtimeDir;
        const char* expected;
    };
    // An empty variable counts as unset. KW_VIRTUAL_MIDI_DIR is taken as it stands, while
    // kw-virtual-midi is appended to the runtime folder or to /tmp.
    const Case cases[] = {
        {"/somewhere/ports", "/run/user/1000", "/somewhere/ports"},
        {nullptr, "/run/user/1000", "/run/user/1000/kw-virtual-midi"},
        {"", "/run/user/1000", "/run/user/1000/kw-virtual-midi"},
        {nullptr, nullptr, "/tmp/kw-virtual-midi"},
        {nullptr, "", "/tmp/kw-virtual-midi"},
    };
    for (const Case& c : cases) {
        ScopedEnv virtualDir("KW_VIRTUAL_MIDI_DIR", c.virtualDir);
        ScopedEnv runtimeDir("XDG_RUNTIME_DIR", c.runtimeDir);
        EXPECT_EQ(VirtualMidiFolder::DefaultRoot(), c.expected);
        EXPECT_EQ(VirtualMidiFolder().Root(), c.expected);
    }
}

TEST(VirtualMidiFolderNameTest, PortNamesAreFileNames)
{
    struct Case {
        std::string name;
        bool valid;
    };
    // The length 3 is needed for the last row: without it the string would end at the NUL and
    // become "a", an acceptable name.
    const Case cases[] = {
        {"TORVEX", true},
        {"Vantor TORVEX (2)", true},
        {".hidden", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualMidiFolder::IsValidPortName(c.name), c.valid) << c.name;
}

class VirtualMidiFolderTest : public VirtualMidiTest {};

TEST_F(VirtualMidiFolderTest, PublishingCreatesTheFoldersWithMode0700WhateverTheUmask)
{
    const std::string root = Temp() + "/deeper/still/ports";
    ScopedEnv env("KW_VIRTUAL_MIDI_DIR", root.c_str());
    // A zero umask removes no bits, so a folder made with a wider mode would show it here. The
    // umask belongs to the whole process and is put back before the ASSERT, which leaves the
    // function when it fails.
    const mode_t oldMask = ::umask(0);
    VirtualMidiDevice device("TORVEX", nullptr);
    const MidiResult published = device.Publish();
    ::umask(oldMask);
    ASSERT_EQ(published, MidiResult::Ok);

    EXPECT_EQ(device.Folder().Root(), root);
    for (const std::string& path : {Temp() + "/deeper", Temp() + "/deeper/still", root, root + "/in", root + "/out"})
        EXPECT_EQ(ModeOf(path), 0700u) << path;
    // lstat does not follow links, so the entry itself has to be the socket.
    struct stat info {};
    ASSERT_EQ(::lstat((root + "/in/TORVEX").c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    ASSERT_EQ(::lstat((root + "/out/TORVEX").c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));

    device.Unpublish();
    EXPECT_NE(::lstat((root + "/in/TORVEX").c_str(), &info), 0);
    EXPECT_NE(::lstat((root + "/out/TORVEX").c_str(), &info), 0);
}

TEST_F(VirtualMidiFolderTest, APrivateFolderOfOursIsUsedAgain)
{
    ASSERT_EQ(Folder().Create(), MidiResult::Ok);
    // The second call meets a folder that already exists with mode 0700 and accepts it.
    EXPECT_EQ(Folder().Create(), MidiResult::Ok);
    EXPECT_EQ(ModeOf(Root()), 0700u);
}

// The root or one of its two folders made beforehand, as another user could
// make them first under /tmp: publishing refuses and names the folder.
TEST_F(VirtualMidiFolderTest, AnExistingFolderOthersCouldUseIsRefused)
{
    struct Case {
        const char* name;
        const char* folder; // below the root; "" for the root
        std::function<void(const std::string& path)> make;
    };
    const std::string elsewhere = Temp() + "/elsewhere";
    // mkdir's mode is reduced by the umask: under 077, 0755 would become 0700 and the folder would
    // no longer be open to others. The chmod sets the exact bits. The link's target is a private
    // folder, so only the link itself can cause the refusal.
    const Case cases[] = {
        {"root open to others", "", [](const std::string& path) {
             ::mkdir(path.c_str(), 0755);
             ::chmod(path.c_str(), 0755);
         }},
        {"in/ open to the group", "/in", [](const std::string& path) {
             ::mkdir(path.c_str(), 0770);
             ::chmod(path.c_str(), 0770);
         }},
        {"out/ a link to a private folder", "/out",
         [&](const std::string& path) {
             ::mkdir(elsewhere.c_str(), 0700);
             ::symlink(elsewhere.c_str(), path.c_str());
         }},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        std::filesystem::remove_all(Root(), ignored);
        // For in/ and out/ the root is made private first, which leaves the subfolder as the only
        // reason to refuse.
        if (*c.folder != '\0') {
            ASSERT_EQ(::mkdir(Root().c_str(), 0700), 0);
        }
        const std::string path = Root() + c.folder;
        c.make(path);
        VirtualMidiDevice device("TORVEX", nullptr, Folder());
        EXPECT_EQ(device.Publish(), MidiResult::AccessDenied) << c.name;
        EXPECT_NE(device.PublishRefusal().find(path), std::string::npos) << c.name << ": " << device.PublishRefusal();
        EXPECT_FALSE(device.IsPublished()) << c.name;
    }
}

TEST_F(VirtualMidiFolderTest, AMissingFolderListsNothing)
{
    EXPECT_TRUE(Folder().ListPorts(MidiDirection::Input).empty());
    EXPECT_TRUE(Folder().ListPorts(MidiDirection::Output).empty());
}

TEST_F(VirtualMidiFolderTest, AFileWhereTheRootShouldBeFailsThePublish)
{
    // The temporary stream is destroyed at the end of this statement, so the file is closed before
    // Publish runs into it.
    ASSERT_TRUE(std::ofstream(Root()) << "x");
    VirtualMidiDevice device("TORVEX", nullptr);
    EXPECT_NE(device.Publish(), MidiResult::Ok);
    EXPECT_FALSE(device.IsPublished());
}

} // namespace
