/*
 * Starts this test program a second time under strace and judges both what the lookups return and
 * which system calls they make. The parent test finds strace and its own executable, prepares the
 * environment and arguments, and waits for the child. The child runs the disabled test, which
 * gathers the lookup results between two marker calls and compares them afterwards; its exit code
 * carries that verdict. The parent then reads the trace file and collects the lines between the
 * markers, which must be none.
 */
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/ControlBase/SkinStorage/JsonSkinStorageBackend.h"
#include "KWFramework/ControlBase/SkinStorage/SkinItemFiles.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"

#include "SkinStorageTestSupport.h"
#include "Support/StartProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace KW;
using namespace SkinStorageTest;

// With the empty skin root every lookup below it answers empty or not found
// without touching the file system. The lookups run in a child copy of this
// program under strace, which records every system call that names a path or
// reads a folder; two marker calls bracket the lookups, and nothing may be
// recorded between them. The marker paths name nothing that exists.

namespace {

constexpr char kChildVariable[] = "KW_EMPTY_ROOT_LOOKUPS_CHILD";
constexpr char kBeginMarker[] = "/kw-empty-root-lookups-begin";
constexpr char kEndMarker[] = "/kw-empty-root-lookups-end";

// Results are only gathered here and compared after the end marker, so that nothing the checks do
// falls into the traced stretch.
struct LookupResults {
    std::vector<std::string> paths;    // each "" when not found
    std::vector<std::string> listings; // each joined, "" when empty
    std::vector<std::string> suffixes; // what FindSkinFile left in the caller's array
    std::vector<KWRESULT> results;     // of the back end's operations that fail
    std::vector<bool> items;           // whether each loaded item is null
};

// Each name gets a closing ";", so an empty name still shows: the names "Large", "" and "Red" give
// "Large;;Red;", while an empty array gives "".
std::string Joined(const StringArray& names)
{
    std::string text;
    for (std::uint32_t i = 0; i < names.GetCount(); ++i)
        text += Narrow(names.GetAt(i)) + ";";
    return text;
}

LookupResults RunLookups()
{
    LookupResults out;
    // Besides plain and dotted names the list holds a non-ASCII name, the parent folder, a name
    // with a separator and the empty name, since each could take a different way through the path
    // building.
    const std::vector<WideString> names{Wide("Frame"), Wide("Gantry.MasterBackground"), Wide("日本"), Wide(".."),
                                        Wide("a/b"), Wide("")};
    for (const WideString& name : names) {
        out.paths.push_back(Narrow(SkinUtils::GetLookFilePath(name)));
        out.paths.push_back(Narrow(SkinUtils::GetNonClientListFilePath(name)));
        out.paths.push_back(Narrow(SkinUtils::GetPartFilePath(name)));
        out.paths.push_back(Narrow(SkinItemFileStore::GetImageFilePath(name + WideString(u".png"))));
        out.paths.push_back(Narrow(ResolveApplicationFilePath(SkinUtils::GetSkinFolder(), name)));
        out.paths.push_back(Narrow(ResolveSkinFilePath(SkinUtils::GetSkinFolder(), name)));
        out.paths.push_back(Narrow(ResolveImageFilePath(SkinUtils::GetSkinFolder(), name)));
    }
    for (const char* className : {"Framework.Button", "Tidewell.MainControl", ""}) {
        // A new array for each class, because FindSkinFile changes it: the empty suffix in the
        // middle must be gone afterwards, which leaves "Large;Red;", even when no file is found.
        StringArray suffixes;
        suffixes.Add(Wide("Large"));
        suffixes.Add(Wide(""));
        suffixes.Add(Wide("Red"));
        out.paths.push_back(Narrow(SkinUtils::FindSkinFile(Wide(className), Wide("Dark"), suffixes)));
        out.suffixes.push_back(Joined(suffixes));
    }

    StringArray listing;
    // The same array goes through all four listings without being cleared here, so a name added by
    // one of them would also be seen in the later strings unless that call clears it.
    SkinItemFileStore::GetLookNames(listing);
    out.listings.push_back(Joined(listing));
    SkinItemFileStore::GetNonClientListNames(listing);
    out.listings.push_back(Joined(listing));
    SkinItemFileStore::GetPartNames(listing);
    out.listings.push_back(Joined(listing));
    SkinItemFileStore::GetImageNames(listing);
    out.listings.push_back(Joined(listing));
    for (const WideString& folder : {SkinUtils::GetSharedLooksFolder(), SkinUtils::GetImagesFolder()}) {
        // Each item found becomes an entry of its own. With the empty root the loop body should
        // not run at all, and a single named item is enough to fail the check in the child.
        for (const WideString& item :
             SkinItemFileStore::ListFolderItems(folder, WideString(u".lkd"), SkinItemFileStore::Extension::Keep))
            out.listings.push_back(Narrow(item));
    }

    // The back end, at a location that exists: its item operations still
    // look below the root only, and saving refuses.
    JsonSkinStorageBackend backend;
    backend.SetLocation(Wide("/tmp"));
    RCPtr<LLookDescriptorBase> look;
    RCPtr<LNonClientList> list;
    RCPtr<LVisualPartDescriptor> part;
    backend.LoadLook(look, Wide("Frame"));
    backend.LoadNonClientList(list, Wide("Frame"));
    backend.LoadPart(part, Wide("Frame"));
    out.items = {look == nullptr, list == nullptr, part == nullptr};
    // One array collects the names of all four back end listings, and the joined text is "" only
    // if none of them leaves a name in it.
    StringArray backendNames;
    backend.GetLookNames(backendNames);
    backend.GetNonClientListNames(backendNames);
    backend.GetPartNames(backendNames);
    backend.GetImageNames(backendNames);
    out.listings.push_back(Joined(backendNames));
    // Starts empty and is recorded after the failing call, so the check also covers that the call
    // writes no path into it.
    WideString imagePath;
    out.results.push_back(backend.GetImageFilePath(imagePath, Wide("Frame.png")));
    out.paths.push_back(Narrow(imagePath));
    out.results.push_back(backend.SaveApplicationDescriptor(RCPtr<LApplicationDescriptor>(),
                                                            Wide("Application.dsc")));
    return out;
}

// The child's side; it runs only when the test below starts it.
TEST(EmptySkinRoot, DISABLED_LookupsBetweenMarkers)
{
    if (std::getenv(kChildVariable) == nullptr)
        GTEST_SKIP() << "started by EmptySkinRoot.LookupsTouchNoFile";
    // The precondition of the whole test. It stands before the first marker, so a file access made
    // by this check is not counted against the lookups.
    ASSERT_FALSE(SkinUtils::SkinFolderExists());

    ::access(kBeginMarker, F_OK);
    // The access calls around this line fail and change nothing, but they name a path and so
    // appear in the trace. Anything else placed between them that opens or lists a file would be
    // reported as touched by a lookup.
    const LookupResults found = RunLookups();
    ::access(kEndMarker, F_OK);

    for (const std::string& path : found.paths)
        EXPECT_EQ("", path);
    for (const std::string& listing : found.listings)
        EXPECT_EQ("", listing);
    for (const std::string& suffixes : found.suffixes)
        EXPECT_EQ("Large;Red;", suffixes);
    for (const KWRESULT result : found.results)
        EXPECT_EQ(E_FAIL, result);
    for (const bool isNull : found.items)
        EXPECT_TRUE(isNull);
}

// Takes the first folder of PATH with an executable of that name, and returns "" when there is
// none. Empty elements of PATH are passed over; without the variable the two usual folders are
// tried.
std::string FindOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = folder + "/" + program;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::string SelfPath()
{
    // readlink writes no terminating NUL and returns the length, so the string is built from both.
    // An error gives -1 and thereby an empty path, which the caller refuses.
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return length > 0 ? std::string(buffer.data(), static_cast<std::size_t>(length)) : std::string();
}

// A file that cannot be opened reads as "". A missing trace therefore ends in the check for the
// markers and not in an error here.
std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(EmptySkinRoot, LookupsTouchNoFile)
{
    const std::string strace = FindOnPath("strace");
    if (strace.empty())
        GTEST_SKIP() << "strace is not installed";
    const std::string self = SelfPath();
    ASSERT_FALSE(self.empty());
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string tracePath = folder.Path("trace.txt");
    const std::string outputPath = folder.Path("output.txt");

    // The child inherits the environment, less what would make it write this
    // program's reports or leak-check under the tracer (which it cannot).
    std::vector<std::string> environment;
    std::string sanitizerOptions = "detect_leaks=0";
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        if (variable.starts_with("GTEST_"))
            continue;
        if (variable.starts_with("ASAN_OPTIONS=")) {
            // The leak setting is put behind the options already there, where it overrides an
            // earlier value: "halt_on_error=1" becomes "halt_on_error=1:detect_leaks=0". The entry
            // itself is not copied, so the child gets this variable once.
            sanitizerOptions = variable.substr(std::strlen("ASAN_OPTIONS=")) + ":detect_leaks=0";
            continue;
        }
        environment.push_back(variable);
    }
    environment.push_back("ASAN_OPTIONS=" + sanitizerOptions);
    environment.push_back(std::string(kChildVariable) + "=1");

    // "-f" follows threads and further processes, "%file" selects the calls that take a file name,
    // and getdents64 adds the reading of folders. "-o" keeps the trace apart from what the child
    // prints, and "--" ends the options of strace.
    std::vector<std::string> arguments{strace, "-f", "-qq", "-e", "trace=%file,getdents64", "-o", tracePath, "--",
                                       self, "--gtest_filter=EmptySkinRoot.DISABLED_LookupsBetweenMarkers",
                                       "--gtest_also_run_disabled_tests"};
    pid_t child = 0;
    ASSERT_EQ(0, TestSupport::StartProgram({.arguments = std::move(arguments),
                                            .output = outputPath,
                                            .error = TestSupport::kWithOutput,
                                            .environment = &environment},
                                           child));
    const int exitCode = TestSupport::WaitForProgram(child);
    ASSERT_NE(-1, exitCode);
    const std::string output = ReadWhole(outputPath);
    // Some environments forbid tracing, for example certain containers. That must be sorted out
    // before the exit code is checked, because strace then fails without the lookups having been
    // judged. Its message is found in the output file, as the error stream is sent there too.
    if (output.starts_with("strace:") &&
        (output.find("ptrace") != std::string::npos || output.find("PTRACE") != std::string::npos))
        GTEST_SKIP() << "strace cannot trace here: " << output;
    // strace ends with the exit code of the program it traced, so a failed expectation in the
    // child arrives here, with the child's output as the explanation.
    ASSERT_EQ(0, exitCode) << output;

    std::stringstream trace(ReadWhole(tracePath));
    std::string line;
    bool begun = false;
    bool ended = false;
    std::vector<std::string> touched;
    while (std::getline(trace, line)) {
        // With "-f" a line can start with a process id, so the marker is searched for anywhere in
        // it. Lines before the first marker belong to program start, and reading stops at the
        // second.
        if (line.find(kBeginMarker) != std::string::npos) {
            begun = true;
        } else if (line.find(kEndMarker) != std::string::npos) {
            ended = true;
            break;
        } else if (begun) {
            touched.push_back(line);
        }
    }
    // Without this check an empty list would also pass when the child had skipped its test or the
    // filter had matched nothing.
    ASSERT_TRUE(begun && ended) << "the child did not run the lookups:\n" << output;
    // Comparing with an empty list, and not just testing for emptiness, makes a failure print the
    // recorded calls.
    EXPECT_EQ(std::vector<std::string>{}, touched);
}

} // namespace
