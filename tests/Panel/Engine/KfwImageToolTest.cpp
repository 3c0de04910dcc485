/*
 * Runs the kfw-image program as a separate process and judges the files it writes with the
 * engine's own image reader and index. The tests thus check that tool and engine agree on what a
 * valid image is. The exit code is part of what is tested: 0 for success, 1 when check refuses an
 * image, 2 for bad arguments. Each test works in its own temporary folder, which the fixture
 * removes afterwards.
 */
#include "Panel/Engine/VantorImageFile.h"
#include "Panel/Engine/VantorImageIndex.h"
#include "Panel/Engine/VantorImageWriter.h"
#include "Support/StartProgram.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace KW {
namespace {

// Runs the image tool with an argument vector, its output silenced; returns its exit code.
int RunTool(std::vector<std::string> arguments)
{
    // The program's path goes in front, so callers pass just the arguments after it.
    arguments.insert(arguments.begin(), KW_BIN_DIR "/kfw-image");
    return TestSupport::RunProgramToEnd({.arguments = std::move(arguments)});
}

class KfwImageTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFolder = TestSupport::MakeTempFolder("kfw-image-test");
        ASSERT_FALSE(mFolder.empty());
    }
    // Runs even when SetUp or an assertion in the test body failed. It unlinks the entries
    // directly in the folder and doesn't descend; rmdir needs an empty folder, so a test that made
    // a subfolder would leave both behind.
    void TearDown() override
    {
        if (DIR* dir = ::opendir(mFolder.c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    ::unlink((mFolder + "/" + name).c_str());
            }
            ::closedir(dir);
        }
        ::rmdir(mFolder.c_str());
    }
    // The index points into bytes, so both live in the fixture.
    bool Validates(const std::string& path, VantorImageIndex& index)
    {
        // Every call reads into this one buffer, so an index filled by an earlier call must not be
        // used after the next. The image is validated only if the read succeeded, which means
        // false can also stand for a file that couldn't be read.
        std::vector<uint8_t>& bytes = mBytes;
        return Succeeded(VantorImageFile::Read(path, bytes)) && index.ValidateImage(bytes);
    }

    std::string mFolder;
    std::vector<uint8_t> mBytes;
};

TEST_F(KfwImageTool, WritesValidImagesWithTheGivenValues)
{
    const std::string path = mFolder + "/valid.kfw";
    // Numbers are given in decimal and in hex, and both must be understood: 7 and 0x8 come back as
    // 7 and 8. With two sections of 1921 bytes, each region has to report 3842 bytes of data.
    ASSERT_EQ(RunTool({"write", "--regions", "3", "--sections", "2", "--section-length", "1921", "--prefix-a",
                  "0xA1B2C3D4", "--device-value1", "7", "--device-value2", "0x8", "--seed", "5", path}),
        0);
    VantorImageIndex index;
    ASSERT_TRUE(Validates(path, index));
    ASSERT_EQ(index.RegionCount(), 3u);
    for (const VantorFileRegion& region : index.Regions()) {
        EXPECT_EQ(region.PrefixA(), 0xA1B2C3D4u);
        EXPECT_EQ(region.DeviceValue1(), 7u);
        EXPECT_EQ(region.DeviceValue2(), 8u);
        EXPECT_EQ(region.DataSize(), 2u * 1921);
        EXPECT_EQ(region.sections.size(), 2u);
    }
    EXPECT_EQ(RunTool({"check", path}), 0);
}

TEST_F(KfwImageTool, TheRegionCheckValueIsTheCrcOfTheSectionDataInRecordOrder)
{
    const std::string path = mFolder + "/valid.kfw";
    ASSERT_EQ(RunTool({"write", "--regions", "2", path}), 0);
    VantorImageIndex index;
    ASSERT_TRUE(Validates(path, index));
    for (const VantorFileRegion& region : index.Regions()) {
        // The copy gets nothing but addresses and data, in the order the index lists the sections.
        // Equal values therefore show that the check value doesn't depend on the region's prefix
        // or device values.
        VantorImageWriter::Region copy;
        for (const VantorFileSection& section : region.sections)
            copy.sections.push_back({section.Address(), {section.Data().begin(), section.Data().end()}});
        EXPECT_EQ(region.CheckValue(), VantorImageWriter::RegionCheckValue(copy));
    }
}

TEST_F(KfwImageTool, EveryBrokenImageIsRefused)
{
    ASSERT_EQ(RunTool({"write-broken", "--regions", "2", "--section-length", "64", mFolder}), 0);
    // The writer's own fault list drives the loop, so a new fault is covered as soon as it's
    // listed there, provided write-broken names its file after FaultName.
    for (VantorImageWriter::Fault fault : VantorImageWriter::AllFaults()) {
        const std::string path = mFolder + "/" + std::string(VantorImageWriter::FaultName(fault)) + ".kfw";
        // Without this check a missing file would pass the next test, because Validates is false
        // for unreadable files too.
        ASSERT_EQ(::access(path.c_str(), R_OK), 0) << path;
        VantorImageIndex index;
        EXPECT_FALSE(Validates(path, index)) << path;
        // Code 1 means the image was refused; code 2 would mean the command line was.
        EXPECT_EQ(RunTool({"check", path}), 1) << path;
    }
}

TEST_F(KfwImageTool, WritesOneNamedFault)
{
    const std::string path = mFolder + "/one.kfw";
    // Writing a broken image on request counts as success, hence 0.
    ASSERT_EQ(RunTool({"write", "--fault", "section-offset-wraps", path}), 0);
    VantorImageIndex index;
    EXPECT_FALSE(Validates(path, index));
}

TEST_F(KfwImageTool, RefusesBadArguments)
{
    const std::string path = mFolder + "/x.kfw";
    // These include a number that doesn't parse, zero regions or sections, an unknown option,
    // fault or command, a missing path, and --fault given to write-broken, which writes the whole
    // set of faults.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"write"},
        {"write", "--regions", "two", path},
        {"write", "--regions", "0", path},
        {"write", "--colour", "1", path},
        {"write", "--fault", "no-such-fault", path},
        {"write", "--sections", "0", "--fault", "bad-magic", path},
        {"write-broken", "--fault", "bad-magic", mFolder},
        {"check"},
        {"unknown"},
    };
    // The first case has no arguments, so arguments[0] can't be read for its failure text.
    for (const auto& arguments : cases)
        EXPECT_EQ(RunTool(arguments), 2) << (arguments.empty() ? "" : arguments[0]);
    // Refused write commands must not leave a file behind, not even an empty one.
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

} // namespace
} // namespace KW
