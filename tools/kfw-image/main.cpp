// kfw-image: writes firmware images for tests and the simulated device,
// well formed or broken in one chosen way, and checks images.

#include "Panel/Engine/VantorImageFile.h"
#include "Panel/Engine/VantorImageIndex.h"
#include "Panel/Engine/VantorImageWriter.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using KW::VantorImageWriter;

// These are the process exit codes. 1 covers an invalid image but also an unreadable input, a
// failed write and a caught exception; 2 is for a command line that cannot be carried out.
constexpr int kExitValid = 0;
constexpr int kExitInvalid = 1;
constexpr int kExitUsage = 2;

// Goes to stderr so that stdout carries results only. The defaults are plain text here, while the
// values in force come from SampleOptions, so a change there needs one here.
void PrintUsage()
{
    std::fputs(
        "usage:\n"
        "  kfw-image write [options] FILE         write a well-formed image\n"
        "  kfw-image write-broken [options] DIR   write DIR/<fault>.kfw for every fault\n"
        "  kfw-image check FILE                   exit 0 when FILE is a valid image, 1 when not\n"
        "  kfw-image faults                       list the fault names\n"
        "options (numbers in decimal or 0x hexadecimal):\n"
        "  --regions N          regions (default 2)\n"
        "  --sections N         sections per region (default 2)\n"
        "  --section-length N   bytes per section (default 300)\n"
        "  --prefix-a N         prefix A of every region (default 0x00010203)\n"
        "  --device-value1 N    device value 1 of every region (default 0)\n"
        "  --device-value2 N    device value 2 of every region (default 0)\n"
        "  --base-address N     device address of the first section (default 0x08000000)\n"
        "  --seed N             seed of the section data (default 1)\n"
        "  --fault NAME         (write only) break the image in the named way\n",
        stderr);
}

// Takes the whole text or fails: from_chars stops at the first character it cannot use, and the
// end check then refuses "12k". A minus sign, an empty text and a number past 32 bits fail too.
// value may have changed on failure.
bool ParseNumber(std::string_view text, uint32_t& value)
{
    int base = 10;
    // from_chars accepts no 0x prefix, so it is cut off here: "0x1F" becomes "1F" in base 16,
    // giving 31. A bare "0x" is too short for this branch and fails in base 10.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Writes to a temporary file in the same folder and renames it over the
// target, so a failed run never leaves a half-written image.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // mkstemp fills in the six X characters in place, so temp holds the real name for the later
    // rename and unlink. The shared folder keeps both names on one file system, which rename
    // needs.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    // write may take fewer bytes than asked, so done advances until all are out. An interrupted
    // call is retried, while a result of 0 counts as failure and keeps the loop from spinning.
    while (ok && done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        ok = wrote > 0;
        if (ok)
            done += static_cast<size_t>(wrote);
    }
    // mkstemp creates the file for its owner only, hence the wider mode. The sync comes before the
    // rename so that the target name does not come to point at unwritten data.
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // close stands first in the expression so that the descriptor is released even after an
    // earlier failure.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

// target is a file for write and a folder for write-broken. An empty faultName asks for a
// well-formed image.
struct WriteArguments {
    VantorImageWriter::SampleOptions sample;
    std::string faultName;
    std::string target;
};

// Options and the single target may come in any order after the command word. Each option takes
// the next argument as its value, whatever it looks like, and a repeated option keeps the last
// one.
bool ParseWriteArguments(int argc, char** argv, bool allowFault, WriteArguments& arguments)
{
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option.starts_with("--")) {
            if (i + 1 >= argc)
                return false;
            const std::string_view text = argv[++i];
            uint32_t* field = nullptr;
            if (option == "--regions")
                field = &arguments.sample.regionCount;
            else if (option == "--sections")
                field = &arguments.sample.sectionsPerRegion;
            else if (option == "--section-length")
                field = &arguments.sample.sectionLength;
            else if (option == "--prefix-a")
                field = &arguments.sample.prefixA;
            else if (option == "--device-value1")
                field = &arguments.sample.deviceValue1;
            else if (option == "--device-value2")
                field = &arguments.sample.deviceValue2;
            else if (option == "--base-address")
                field = &arguments.sample.baseAddress;
            else if (option == "--seed")
                field = &arguments.sample.seed;
            // Without allowFault, --fault falls through to the next branch, where field is still
            // null, and is refused like an unknown option.
            if (option == "--fault" && allowFault)
                arguments.faultName = text;
            else if (field == nullptr || !ParseNumber(text, *field))
                return false;
        } else if (arguments.target.empty()) {
            arguments.target = option;
        } else {
            return false;
        }
    }
    // The product is formed in 64 bits because 4096 sections of 64 MiB come to 2^38 bytes, which
    // would wrap in 32 bits. Zero sections or a zero length pass here; CanBreak refuses them where
    // a fault is wanted.
    const auto& sample = arguments.sample;
    // Bounds that keep the tool's own memory use sensible.
    return !arguments.target.empty() && sample.regionCount >= 1 && sample.regionCount <= 4096
        && sample.sectionsPerRegion <= 4096 && sample.sectionLength <= (64u << 20)
        && uint64_t(sample.sectionsPerRegion) * sample.sectionLength <= (64u << 20);
}

bool CanBreak(const VantorImageWriter::SampleOptions& sample)
{
    return sample.sectionsPerRegion >= 1 && sample.sectionLength >= 1;
}

int RunWrite(int argc, char** argv)
{
    WriteArguments arguments;
    if (!ParseWriteArguments(argc, argv, true, arguments)) {
        PrintUsage();
        return kExitUsage;
    }
    const VantorImageWriter writer = VantorImageWriter::Sample(arguments.sample);
    std::vector<uint8_t> image;
    if (arguments.faultName.empty()) {
        image = writer.Write();
    } else {
        const auto fault = VantorImageWriter::FaultFromName(arguments.faultName);
        if (!fault || !CanBreak(arguments.sample)) {
            std::fputs("kfw-image: unknown fault, or no section data to break\n", stderr);
            return kExitUsage;
        }
        image = writer.WriteBroken(*fault);
    }
    if (!WriteFileAtomically(arguments.target, image)) {
        std::fprintf(stderr, "kfw-image: cannot write %s\n", arguments.target.c_str());
        return kExitInvalid;
    }
    return kExitValid;
}

int RunWriteBroken(int argc, char** argv)
{
    WriteArguments arguments;
    if (!ParseWriteArguments(argc, argv, false, arguments) || !CanBreak(arguments.sample)) {
        PrintUsage();
        return kExitUsage;
    }
    const VantorImageWriter writer = VantorImageWriter::Sample(arguments.sample);
    // The first failed write ends the run, and files already written stay. The target folder has
    // to exist, since nothing here creates it.
    for (VantorImageWriter::Fault fault : VantorImageWriter::AllFaults()) {
        const std::string path = arguments.target + "/" + std::string(VantorImageWriter::FaultName(fault)) + ".kfw";
        if (!WriteFileAtomically(path, writer.WriteBroken(fault))) {
            std::fprintf(stderr, "kfw-image: cannot write %s\n", path.c_str());
            return kExitInvalid;
        }
    }
    return kExitValid;
}

int RunCheck(int argc, char** argv)
{
    if (argc != 3) {
        PrintUsage();
        return kExitUsage;
    }
    std::vector<uint8_t> bytes;
    if (KW::Failed(KW::VantorImageFile::Read(argv[2], bytes))) {
        std::fprintf(stderr, "kfw-image: cannot read %s, or it is too large\n", argv[2]);
        return kExitInvalid;
    }
    // The counts and regions are read from the index only after ValidateImage has accepted the
    // bytes.
    KW::VantorImageIndex index;
    if (!index.ValidateImage(bytes)) {
        std::printf("invalid\n");
        return kExitInvalid;
    }
    std::printf("valid: %u regions, data size %llu\n", index.RegionCount(),
        static_cast<unsigned long long>(index.TotalDataSize()));
    for (const KW::VantorFileRegion& region : index.Regions()) {
        std::printf("region %u: prefix A 0x%08X, device values 0x%08X 0x%08X, data size %u, check value 0x%08X, "
                    "%zu sections\n",
            region.RegionIndex(), region.PrefixA(), region.DeviceValue1(), region.DeviceValue2(), region.DataSize(),
            region.CheckValue(), region.sections.size());
    }
    return kExitValid;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintUsage();
        return kExitUsage;
    }
    const std::string_view command = argv[1];
    try {
        if (command == "write")
            return RunWrite(argc, argv);
        if (command == "write-broken")
            return RunWriteBroken(argc, argv);
        if (command == "check")
            return RunCheck(argc, argv);
        if (command == "faults" && argc == 2) {
            // A string_view need not end in a null character, so the name is printed with an
            // explicit length.
            for (VantorImageWriter::Fault fault : VantorImageWriter::AllFaults())
                std::printf("%.*s\n", static_cast<int>(VantorImageWriter::FaultName(fault).size()),
                    VantorImageWriter::FaultName(fault).data());
            return kExitValid;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kfw-image: %s\n", error.what());
        return kExitInvalid;
    }
    PrintUsage();
    return kExitUsage;
}
