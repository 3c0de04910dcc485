// Loading skin descriptions must grow as n log n at worst:
// (a) JSON descriptions of 10,000 and 40,000 looks (each with its own part
//     and docked part), read whole, and their ratio; the parts' sizes (and
//     areas) grow with their place in the file. The same with sizes in
//     scattered order is printed without a limit: each item then sorts into
//     the middle of the skin model's registries, whose trees it reaches at
//     scattered places, and the caches meet that worse at 40,000 than at
//     10,000;
// (b) XML string stores and skins stores with 1 MiB and 4 MiB of element
//     text delivered in many runs (line breaks and references), and their
//     ratio;
// (c) one row per shape whose cost once grew faster than its size (sibling
//     controls, a long look list, control skins named before they are
//     defined, colorizers, looks, docked parts of one list, the text of one
//     document), each at n and 4n, timing the load and the release apart.
//     The limit holds for the load and for load and release together; the
//     release alone is printed: a few milliseconds at n, it grows with how
//     the allocator and the caches meet a larger heap (a freed pointer array
//     or registry that grew quadratically showed ratios of 16 and more).
// Every limited ratio must stay at or below 5 (n log n gives about 4.6,
// quadratic growth 16); a time below 2 ms at 4n is too small to compare and
// passes. Each figure takes seven turns, a run at n and then one at 4n; its
// ratio is the median of the turns' ratios, so that a spell in which the
// machine is busier, or its caches are shared with more, moves one turn
// rather than one size. The times printed are the fastest at each size.
// Then the hostile documents, each with its expected refusal and the time
// it took; the one of nested entities must fail within a second.
// The program exits non-zero when a figure misses its limit or a hostile
// document is not refused as expected.
//
// "bench_SkinLoad --shape NAME [SIZE]" instead loads and frees one shape
// once, at the size where it used to take seconds (or the size given), and
// prints the times: a probe to run under /usr/bin/time -v for the memory it
// takes. "--shape list" names the shapes.

#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/MenuItemList.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionReader.h"
#include "KWFramework/ControlBase/SkinStorage/SkinUtils.h"
#include "KWFramework/ControlBase/SkinStorage/XMLSkinStorageBackend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <functional>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace KW;
using Clock = std::chrono::steady_clock;

// The thread's processor time: other programs on a shared machine move it
// far less than the time on the clock.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double SecondsOf(const std::function<void()>& work)
{
    const double start = ThreadSeconds();
    work();
    return ThreadSeconds() - start;
}

double ClockSecondsOf(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// How many turns a figure takes: the machine may be shared.
constexpr int kRuns = 7;

// A time below this at 4n is too small to compare: the figure passes.
constexpr double kSmallestComparable = 0.002;

// The times of one figure at n and at 4n, turn by turn. The two runs of a
// turn follow each other, so they meet the machine in one state; the ratio
// is the median of the turns' ratios, which a spell of a busier machine
// moves no more than it moves one turn.
class Turns {
public:
    void Add(double small, double large)
    {
        mSmall.push_back(small);
        mLarge.push_back(large);
    }
    double FastestSmall() const { return Fastest(mSmall); }
    double FastestLarge() const { return Fastest(mLarge); }
    double Ratio() const
    {
        if (FastestLarge() < kSmallestComparable)
            return 0.0;
        std::vector<double> ratios;
        for (std::size_t i = 0; i < mSmall.size(); ++i)
            ratios.push_back(mLarge[i] / std::max(mSmall[i], 1e-6));
        std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
        return ratios[ratios.size() / 2];
    }

private:
    static double Fastest(const std::vector<double>& times)
    {
        return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
    }
    std::vector<double> mSmall;
    std::vector<double> mLarge;
};

const char kLayout[] =
    R"("layout": {"clip": true, "zOrder": 0, "lOrder": 0, "tabStop": 0, "visible": true,)"
    R"("xPlacement": {"position": {"anchor": 0.0, "docked": false, "reference": "parent", "relOffset": 0.0, "absOffset": 0},)"
    R"("size": {"reference": "parent", "relOffset": 0.0, "absOffset": 80},)"
    R"("minSize": {"reference": "self", "relOffset": 0.0, "absOffset": 0},)"
    R"("maxSize": {"reference": "self", "relOffset": 0.0, "absOffset": 0}},)"
    R"("yPlacement": {"position": {"anchor": 0.0, "docked": false, "reference": "parent", "relOffset": 0.0, "absOffset": 0},)"
    R"("size": {"reference": "parent", "relOffset": 0.0, "absOffset": 60},)"
    R"("minSize": {"reference": "self", "relOffset": 0.0, "absOffset": 0},)"
    R"("maxSize": {"reference": "self", "relOffset": 0.0, "absOffset": 0}}})";

enum class SizeOrder { Growing, Scattered };

// A description whose looks each have their own part; one control skin
// lists them all, so that they live as long as the description.
std::string DescriptionOfLooks(int count, SizeOrder order)
{
    std::string parts;
    std::string looks;
    std::string lookList;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        const int width = order == SizeOrder::Growing ? 1 + i : 1 + i % 97;
        const int height = order == SizeOrder::Growing ? 1 : 1 + i / 97;
        parts += std::string(i ? "," : "") + R"({"name": "Part)" + n + R"(", "width": )" + std::to_string(width) +
                 R"(, "height": )" + std::to_string(height) + R"(, "resize": "stretch", "colorizer": "Fill"})";
        looks += std::string(i ? "," : "") + R"({"name": "Look)" + n + R"(", "clientPart": {"name": "Part)" + n +
                 R"(", "offsetLeft": )" + std::to_string(i % 7) +
                 R"(, "offsetTop": 0, "offsetRight": 0, "offsetBottom": 0}})";
        lookList += std::string(i ? "," : "") + "\"Look" + n + "\"";
    }
    return R"({"name": "Looks", "colorizers": [{"name": "Fill", "type": "solid", "color": "#2B2A2AFF"}],)"
           R"("parts": [)" + parts + R"(], "looks": [)" + looks +
           R"(], "controls": [{"class": "Framework.Panel", "skin": "Main", "lookList": [)" + lookList +
           R"(]}], "skins": [{"name": "Skin1", "subControls": [{"name": "mainControl", "class": "Framework.Panel",)"
           R"("skin": "Main", )" + kLayout + "}]}]}";
}

// Seconds to read the description, without the release of what it made.
double LoadSeconds(const std::string& text)
{
    RCPtr<LApplicationDescriptor> descriptor;
    ControlSkinMap skins;
    const double seconds = SecondsOf([&] {
        LoadApplicationJsonFromBytes(WideString(u"::"), WideString(u"Bench.dsc"),
                                     reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), descriptor,
                                     skins);
    });
    if (!descriptor)
        std::printf("  the description of looks did not load\n");
    return seconds;
}

// Text of about `bytes` bytes in short lines with references, so that the
// parser hands it over in many small runs.
std::string RunText(std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + 64);
    while (text.size() < bytes)
        text += "Fish &amp; Chips &#169;\n";
    return text;
}

std::string StringStoreWith(const std::string& text)
{
    return R"(<Root><StringTable ID="|App"><String ID="Big"><Locale LCID="9">)" + text +
           "</Locale></String></StringTable></Root>";
}

std::string SkinsStoreWith(const std::string& text)
{
    return R"(<Root><Skins><Skin Name="S"><SubControl Class="Framework.Panel" Name="main"><Skin Name="Main"/>)"
           R"(<CreateParamList><CreateParam ID="Big" Type="String">)" + text +
           "</CreateParam></CreateParamList></SubControl></Skin></Skins></Root>";
}

double XmlSeconds(const std::string& strings, const std::string& skins)
{
    return SecondsOf([&] {
        XmlSkinStorageBackend backend(WideString(u"App"));
        backend.ParseStringStore(reinterpret_cast<const std::uint8_t*>(strings.data()), strings.size());
        backend.ParseSkinsStore(reinterpret_cast<const std::uint8_t*>(skins.data()), skins.size());
    });
}

// The reads of both stores with 1 MiB and with 4 MiB of text.
Turns XmlTextSeconds()
{
    const std::string smallText = RunText(1u << 20);
    const std::string largeText = RunText(4u << 20);
    const std::string smallStrings = StringStoreWith(smallText);
    const std::string smallSkins = SkinsStoreWith(smallText);
    const std::string largeStrings = StringStoreWith(largeText);
    const std::string largeSkins = SkinsStoreWith(largeText);
    Turns turns;
    for (int run = 0; run < kRuns; ++run) {
        const double small = XmlSeconds(smallStrings, smallSkins);
        turns.Add(small, XmlSeconds(largeStrings, largeSkins));
    }
    return turns;
}

bool gFailed = false;

void Check(bool held, const char* what)
{
    if (!held) {
        std::printf("  FAILED: %s\n", what);
        gFailed = true;
    }
}

std::string Repeat(const std::string& text, std::size_t times)
{
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// Ten levels of entities, each naming the one below ten times: under 1 KiB
// that would expand to 3 * 10^10 bytes.
std::string NestedEntities()
{
    std::string doctype = "<!DOCTYPE Root [<!ENTITY a0 \"lol\">";
    for (int i = 1; i <= 10; ++i)
        doctype += "<!ENTITY a" + std::to_string(i) + " \"" + Repeat("&a" + std::to_string(i - 1) + ";", 10) + "\">";
    return doctype + "]>" + StringStoreWith("&a10;");
}

// Control skins that each hold the next twice, 30 levels: 2^31 controls.
std::string SharedControls()
{
    std::string controls;
    for (int i = 0; i < 30; ++i) {
        const std::string next = "S" + std::to_string(i + 1);
        controls += R"({"class": "Framework.Panel", "skin": "S)" + std::to_string(i) +
                    R"(", "lookList": [], "subControls": [{"name": "a", "class": "Framework.Panel", "skin": ")" + next +
                    "\", " + kLayout + R"(}, {"name": "b", "class": "Framework.Panel", "skin": ")" + next + "\", " +
                    kLayout + "}]},";
    }
    return R"({"controls": [)" + controls + R"({"class": "Framework.Panel", "skin": "S30", "lookList": []}],)"
           R"("skins": [{"name": "Skin1", "subControls": [{"name": "mainControl", "class": "Framework.Panel",)"
           R"("skin": "S0", )" + std::string(kLayout) + "}]}]}";
}

// Menu groups that each hold the next twice, 22 levels: 2^23 - 1 items.
Array<Pair<WideString, WideString>> ExplodingMenu()
{
    Array<Pair<WideString, WideString>> entries;
    entries.Add({WideString(u"00.G0."), WideString(u"G0")});
    for (int i = 0; i < 22; ++i) {
        const std::string group = "G" + std::to_string(i);
        const std::string next = "G" + std::to_string(i + 1);
        for (const char* order : {".00.", ".01."}) {
            const std::string id = group + order + next + ".";
            entries.Add({WideString(std::u16string(id.begin(), id.end()).c_str()), WideString(u"sub")});
        }
    }
    entries.Add({WideString(u"G22.00.NID_LEAF"), WideString(u"leaf")});
    return entries;
}

std::size_t CountItems(const LMenuDescriptor& menu)
{
    std::size_t count = menu.GetItemCount();
    for (std::uint32_t i = 0; i < menu.GetItemCount(); ++i)
        count += CountItems(*menu.GetItem(i));
    return count;
}

struct HostileCase {
    const char* what;
    const char* expected;
    double limitSeconds;
    std::function<bool()> run; // whether the expected refusal or result came
};

void RunHostileCases()
{
    const std::string nested = NestedEntities();
    const std::string amps = StringStoreWith(Repeat("&amp;", 800000));
    const std::string shared = SharedControls();
    const Array<Pair<WideString, WideString>> menu = ExplodingMenu();
    const HostileCase cases[] = {
        {"XML of nested entities (" "under 1 KiB)", "fails on Expat's amplification limit", 1.0,
         [&] {
             XmlSkinStorageBackend backend(WideString(u"App"));
             return Failed(backend.ParseStringStore(reinterpret_cast<const std::uint8_t*>(nested.data()),
                                                    nested.size())) &&
                    backend.GetErrorText().ToNarrow().GetView().find("amplification") != std::string_view::npos;
         }},
        {"XML of 4 MiB of &amp;", "loads, the text whole", 2.0,
         [&] {
             XmlSkinStorageBackend backend(WideString(u"App"));
             return Succeeded(backend.ParseStringStore(reinterpret_cast<const std::uint8_t*>(amps.data()), amps.size()));
         }},
        {"JSON of control skins holding the next twice, 30 levels", "refused: more than 100000 controls", 1.0,
         [&] {
             RCPtr<LApplicationDescriptor> descriptor;
             ControlSkinMap skins;
             JsonLoadError error;
             const KWRESULT result = LoadApplicationJsonFromBytes(
                 WideString(u"::"), WideString(u"Bench.dsc"), reinterpret_cast<const std::uint8_t*>(shared.data()),
                 shared.size(), descriptor, skins, &error);
             return Failed(result) && error.message.find("more than 100000 controls") != std::string::npos;
         }},
        {"menu of groups holding the next twice, 22 levels", "10000 items built", 1.0,
         [&] { return CountItems(*ParseMenuItemList(menu)) == kMaxMenuItems; }},
    };
    for (const HostileCase& c : cases) {
        bool held = false;
        const double seconds = ClockSecondsOf([&] { held = c.run(); });
        std::printf("hostile: %s: %s in %.3f s (limit %.1f s)%s\n", c.what, c.expected, seconds, c.limitSeconds,
                    held ? "" : " -- NOT AS EXPECTED");
        Check(held, c.what);
        Check(seconds <= c.limitSeconds, c.what);
    }
}

// The loads of 10,000 and 40,000 looks.
Turns LooksSeconds(SizeOrder order)
{
    const std::string small = DescriptionOfLooks(10000, order);
    const std::string large = DescriptionOfLooks(40000, order);
    Turns turns;
    for (int run = 0; run < kRuns; ++run) {
        const double smallSeconds = LoadSeconds(small);
        turns.Add(smallSeconds, LoadSeconds(large));
    }
    return turns;
}

// The shapes whose cost once grew faster than their size.
enum class Reader { Json, XmlSkins, XmlStrings, Generator };

struct Shape {
    const char* name;
    const char* what;
    Reader reader;
    int benchSize;  // n of the bench row; 4n is read too
    int probeSize;  // the size of the probe
    bool refused;   // whether the reader must refuse it
    std::function<std::string(int)> make;
    // Sets up what the load reads besides the text (a skin source root);
    // null when nothing.
    std::function<void(int)> prepare = nullptr;
};

std::string Numbered(const char* prefix, int i)
{
    return prefix + std::to_string(i);
}

std::string ControlEntry(const std::string& name, const std::string& className, const std::string& skin)
{
    return R"({"name": ")" + name + R"(", "class": ")" + className + R"(", "skin": ")" + skin + "\", " + kLayout + "}";
}

const char kSkinOfMain[] = R"("skins": [{"name": "Skin1", "subControls": [{"name": "mainControl", )"
                           R"("class": "Framework.Panel", "skin": "Main", )";

std::string SkinOfMain()
{
    return std::string(kSkinOfMain) + kLayout + "}]}]}";
}

// One part P and one look L over it (with the list N when asked), and the
// control skin Main with the given look list.
std::string LookListDescription(const std::string& lists, const std::string& lookList, bool withList)
{
    return R"({"colorizers": [{"name": "C", "type": "solid", "color": "#FF0000FF"}],)"
           R"("parts": [{"name": "P", "width": 4, "height": 4, "resize": "stretch", "colorizer": "C"}],)" +
           lists + R"("looks": [{"name": "L", )" + (withList ? R"("nonClientList": "N", )" : "") +
           R"("clientPart": {"name": "P", "offsetLeft": 0, "offsetTop": 0, "offsetRight": 0, "offsetBottom": 0}}],)"
           R"("controls": [{"class": "Framework.Panel", "skin": "Main", "lookList": [)" + lookList + "]}]," +
           SkinOfMain();
}

std::string Siblings(int count)
{
    std::string text = R"(<R><Skins><Skin Name="S">)";
    for (int i = 0; i < count; ++i)
        text += R"(<SubControl Class="C" Name=")" + Numbered("c", i) + R"(" LayoutOrder=")" +
                std::to_string(count - i) + R"("><Skin Name="M"/></SubControl>)";
    return text + "</Skin></Skins></R>";
}

std::string LongLookList(int count)
{
    std::string lookList = "\"L\"";
    for (int i = 1; i < count; ++i)
        lookList += ", \"L\"";
    return LookListDescription("", lookList, false);
}

std::string ForwardReferences(int count)
{
    std::string entries;
    std::string skins;
    for (int i = 0; i < count; ++i) {
        entries += std::string(i ? ", " : "") + ControlEntry(Numbered("c", i), "Framework.Label", Numbered("S", i));
        skins += R"(, {"class": "Framework.Label", "skin": ")" + Numbered("S", i) + R"(", "lookList": []})";
    }
    return R"({"controls": [{"class": "Framework.Panel", "skin": "Main", "lookList": [], "subControls": [)" + entries +
           "]}" + skins + "]," + SkinOfMain();
}

// Colorizers that each sort before the ones read so far.
std::string Colorizers(int count)
{
    std::string colorizers;
    char color[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(color, sizeof color, "#%06XFF", 0xFFFFFF - i);
        colorizers += std::string(i ? ", " : "") + R"({"name": ")" + Numbered("C", i) +
                      R"(", "type": "solid", "color": ")" + color + "\"}";
    }
    return R"({"colorizers": [)" + colorizers + R"(], "skins": [{"name": "Skin1", "subControls": []}]})";
}

std::string DockedParts(int count)
{
    std::string parts;
    for (int i = 0; i < count; ++i)
        parts += std::string(i ? ", " : "") + R"({"name": "P", "offsetLeft": )" + std::to_string(count - i) + "}";
    return LookListDescription(R"("nonClientLists": [{"name": "N", "parts": [)" + parts + "]}],", "\"L\"", true);
}

// Looks of an XML skins store, each with its own colorizer and part, whose
// values fall as they are read.
std::string XmlLooks(int count)
{
    std::string colorizers;
    std::string parts;
    std::string looks;
    char color[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(color, sizeof color, "FF%06X", 0xFFFFFF - i);
        colorizers += R"(<Colorizer Name=")" + Numbered("C", i) + R"(" ColorType="Solid" Color=")" + color + "\"/>";
        parts += R"(<Part Name=")" + Numbered("P", i) + R"(" Width=")" + std::to_string(count - i) +
                 R"(" Height="1" ResizeType="Stretch" ColorizerName=")" + Numbered("C", i) + "\"/>";
        looks += R"(<Look Name=")" + Numbered("L", i) + R"("><ClientPart Name=")" + Numbered("P", i) +
                 R"(" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>)";
    }
    return "<R><Colorizers>" + colorizers + "</Colorizers><Parts>" + parts + "</Parts><Looks>" + looks +
           "</Looks></R>";
}

// The same looks in a JSON description: each with its own colorizer and
// part, whose values fall as they are read, and one control skin listing
// them all.
std::string JsonLooks(int count)
{
    std::string colorizers;
    std::string parts;
    std::string looks;
    std::string lookList;
    char color[16];
    for (int i = 0; i < count; ++i) {
        const std::string separator = i ? ", " : "";
        std::snprintf(color, sizeof color, "#%06XFF", 0xFFFFFF - i);
        colorizers += separator + R"({"name": ")" + Numbered("C", i) + R"(", "type": "solid", "color": ")" + color +
                      "\"}";
        parts += separator + R"({"name": ")" + Numbered("P", i) + R"(", "width": )" + std::to_string(count - i) +
                 R"(, "height": 1, "resize": "stretch", "colorizer": ")" + Numbered("C", i) + "\"}";
        looks += separator + R"({"name": ")" + Numbered("L", i) + R"(", "clientPart": {"name": ")" +
                 Numbered("P", i) + R"(", "offsetLeft": 0, "offsetTop": 0, "offsetRight": 0, "offsetBottom": 0}})";
        lookList += separator + "\"" + Numbered("L", i) + "\"";
    }
    return R"({"colorizers": [)" + colorizers + R"(], "parts": [)" + parts + R"(], "looks": [)" + looks +
           R"(], "controls": [{"class": "Framework.Panel", "skin": "Main", "lookList": [)" + lookList + "]}]," +
           SkinOfMain();
}

// An entity of `megabytes` MB named in 99 strings.
std::string TotalText(int megabytes)
{
    std::string text = "<!DOCTYPE Root [<!ENTITY e \"" + std::string(static_cast<std::size_t>(megabytes) << 20, 'x') +
                       "\">]><Root><StringTable ID=\"|App\">";
    for (int i = 0; i < 99; ++i)
        text += R"(<String ID=")" + Numbered("T", i) + R"("><Locale LCID="9">&e;</Locale></String>)";
    return text + "</StringTable></Root>";
}

std::string Utf16LoneSurrogate(int)
{
    const std::u16string text = u"<Root><StringTable ID=\"|App\"><String ID=\"T\"><Locale LCID=\"9\">a\xD800"
                                u"b</Locale></String></StringTable></Root>";
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string TwiceNamedColorizers(int)
{
    return R"({"colorizers": [{"name": "C", "type": "solid", "color": "#FF0000FF"},)"
           R"({"name": "C", "type": "solid", "color": "#00FF00FF"}], )" + SkinOfMain();
}

std::string NulNamedColorizers(int)
{
    return std::string(R"({"colorizers": [{"name": "X\u0000one", "type": "solid", "color": "#FF0000FF"},)"
                       R"({"name": "X\u0000two", "type": "solid", "color": "#00FF00FF"}], )") + SkinOfMain();
}

// A skin source root of its own per size, made on first use and removed at
// exit.
struct BenchRoots {
    std::map<std::string, std::filesystem::path> roots;
    ~BenchRoots()
    {
        std::error_code ignored;
        for (const auto& [name, root] : roots)
            std::filesystem::remove_all(root, ignored);
    }
    // The root and whether it was made just now.
    std::pair<std::filesystem::path, bool> Get(const std::string& name)
    {
        const auto found = roots.find(name);
        if (found != roots.end())
            return {found->second, false};
        // A folder in memory where there is one: the files' writes and
        // syncs are then not a disk's.
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "bench_SkinLoad-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(2);
        }
        roots[name] = pattern;
        return {pattern, true};
    }
};

BenchRoots gRoots;

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void UseRoot(const std::filesystem::path& root)
{
    const std::string text = root.string();
    SkinUtils::SetSkinFolderForTesting(WideString(std::u16string(text.begin(), text.end()).c_str()));
}

// Control skins kept in .skn files of one class folder, each named by one
// sub-control of the main control.
std::string SknSkins(int count)
{
    std::string entries;
    for (int i = 0; i < count; ++i)
        entries += std::string(i ? ", " : "") + R"({"name": ")" + Numbered("c", i) +
                   R"(", "class": "Framework.Label", "skin": ")" + Numbered("S", i) + R"(", "storage": "external", )" +
                   kLayout + "}";
    return R"({"controls": [{"class": "Framework.Panel", "skin": "Main", "lookList": [], "subControls": [)" + entries +
           "]}]," + SkinOfMain();
}

void SknFiles(int count)
{
    const auto [root, made] = gRoots.Get("skn" + std::to_string(count));
    if (made) {
        for (int i = 0; i < count; ++i)
            WriteText(root / "AppSkins" / "Framework.Label" / (Numbered("S", i) + ".skn"), R"({"lookList": []})");
    }
    UseRoot(root);
}

void NoRoot(int)
{
    SkinUtils::SetSkinFolderForTesting(WideString());
}

// The control skin A holds `count` children of skin B, and B holds `count`
// children of one label skin: A's list is checked against B's once per
// distinct child skin. The main control is a label, so that nothing
// expands A's count * count controls.
std::string SharedSubSkins(int count)
{
    std::string ofB;
    std::string ofLabel;
    for (int i = 0; i < count; ++i) {
        ofB += std::string(i ? ", " : "") + ControlEntry(Numbered("b", i), "Framework.Panel", "B");
        ofLabel += std::string(i ? ", " : "") + ControlEntry(Numbered("l", i), "Framework.Label", "L");
    }
    return R"({"controls": [{"class": "Framework.Panel", "skin": "Main", "lookList": [], "subControls": [)" + ofB +
           R"(]}, {"class": "Framework.Panel", "skin": "B", "lookList": [], "subControls": [)" + ofLabel +
           R"(]}, {"class": "Framework.Label", "skin": "L", "lookList": []}],)"
           R"("skins": [{"name": "Skin1", "subControls": [)" + ControlEntry("mainControl", "Framework.Label", "L") +
           "]}]}";
}

// `count` application classes, each used by one top-level control and
// holding one child of its own class's neighbour, for the code generator.
std::string GeneratorClasses(int count)
{
    std::string controls;
    std::string top;
    for (int i = 0; i < count; ++i) {
        controls += std::string(i ? ", " : "") + R"({"class": ")" + Numbered("App.C", i) +
                    R"(", "skin": "Main", "lookList": [], "subControls": [)" +
                    ControlEntry("child", Numbered("App.C", (i + 1) % count), "Leaf") + "]}";
        controls += R"(, {"class": ")" + Numbered("App.C", i) + R"(", "skin": "Leaf", "lookList": []})";
        top += std::string(i ? ", " : "") + ControlEntry(Numbered("top", i), Numbered("App.C", i), "Main");
    }
    return R"({"controls": [)" + controls + R"(], "skins": [{"name": "Skin1", "subControls": [)" + top + "]}]}";
}

void GeneratorRoot(int count)
{
    const auto [root, made] = gRoots.Get("generator" + std::to_string(count));
    if (made) {
        WriteText(root / "SharedComponents" / "SkeletonTemplates" / "HeaderTemplate.h",
                  "class $ClassName$ : public $BaseName$ {\n$ChildrenDeclarations$$ChildrenNotificationDeclarations$};\n");
        WriteText(root / "SharedComponents" / "SkeletonTemplates" / "SourceTemplate.cpp",
                  "#include \"$ClassNameNoL$.h\"\n$ChildrenDefinitions$$ChildrenNotifiations$"
                  "$ChildrenNotificationMethods$");
    }
    UseRoot(root);
}

const Shape kShapes[] = {
    {"siblings", "XML sibling controls", Reader::XmlSkins, 20000, 95000, false, Siblings},
    {"looklist", "entries of one look list", Reader::Json, 50000, 200000, false, LongLookList},
    {"forward", "control skins named before they are defined", Reader::Json, 3250, 13000, false, ForwardReferences},
    {"colorizers", "colorizers, each sorting first", Reader::Json, 60000, 240000, false, Colorizers},
    {"xmllooks", "XML looks, each with its colorizer and part", Reader::XmlSkins, 12500, 50000, false, XmlLooks},
    {"looks", "JSON looks, each with its colorizer and part", Reader::Json, 50000, 50000, false, JsonLooks},
    {"docked", "docked parts of one non-client list", Reader::Json, 70000, 280000, false, DockedParts},
    {"text", "MB of one entity named in 99 strings (refused)", Reader::XmlStrings, 2, 8, true, TotalText},
    {"surrogate", "UTF-16 store with a lone surrogate (refused)", Reader::XmlStrings, 1, 1, true, Utf16LoneSurrogate},
    {"twice", "two colorizers of one name (refused)", Reader::Json, 1, 1, true, TwiceNamedColorizers},
    {"nul", "colorizer names with a NUL (refused)", Reader::Json, 1, 1, true, NulNamedColorizers},
    {"skn", "control skins kept in .skn files", Reader::Json, 1000, 4000, false, SknSkins, SknFiles},
    {"shared", "children of one skin, each holding as many", Reader::Json, 4000, 16000, false, SharedSubSkins,
     NoRoot},
    {"generator", "classes through the code generator (load untimed)", Reader::Generator, 1000, 8000, false,
     GeneratorClasses, GeneratorRoot},
};

struct ShapeTimes {
    double load = 0.0;
    double release = 0.0;
    bool asExpected = false;
    std::string error;
};

// Reads the text as the shape's reader does, then lets go of what it made,
// timing each step on the thread's processor time.
ShapeTimes LoadAndRelease(const Shape& shape, const std::string& text)
{
    ShapeTimes times;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    KWRESULT result = E_FAIL;
    if (shape.reader == Reader::Generator) {
        // The description is loaded as the skin editor has it, through a
        // factory over the root; the three generators are timed.
        const std::string root(SkinUtils::GetSkinFolder().ToNarrow().GetView());
        WriteText(std::filesystem::path(root) / "AppSkins" / "Application.dsc", text);
        RCPtr<LControlFactory> factory = LControlFactory::Create(WideString(u"Bench"));
        result = factory->LoadApplicationDescriptor(WideString(u"::"), 9);
        SetCurrentControlFactory(factory);
        times.load = SecondsOf([&] {
            if (Succeeded(result))
                result = SkinUtils::WriteControlClassList();
            if (Succeeded(result))
                result = SkinUtils::WriteControlClassRegistrations();
            if (Succeeded(result))
                result = SkinUtils::GenerateControlSources();
        });
        if (Failed(result))
            times.error = "the generator failed";
        times.release = SecondsOf([&] {
            SetCurrentControlFactory(nullptr);
            factory = nullptr;
        });
    } else if (shape.reader == Reader::Json) {
        auto descriptor = std::make_unique<RCPtr<LApplicationDescriptor>>();
        auto skins = std::make_unique<ControlSkinMap>();
        JsonLoadError error;
        times.load = SecondsOf([&] {
            result = LoadApplicationJsonFromBytes(WideString(u"::"), WideString(u"Bench.dsc"), bytes, text.size(),
                                                  *descriptor, *skins, &error);
        });
        times.error = error.ToString();
        times.release = SecondsOf([&] {
            descriptor.reset();
            skins.reset();
        });
    } else {
        auto backend = std::make_unique<XmlSkinStorageBackend>(WideString(u"App"));
        times.load = SecondsOf([&] {
            result = shape.reader == Reader::XmlSkins ? backend->ParseSkinsStore(bytes, text.size())
                                                      : backend->ParseStringStore(bytes, text.size());
        });
        times.error = backend->GetErrorText().ToNarrow().GetView();
        times.release = SecondsOf([&] { backend.reset(); });
    }
    times.asExpected = shape.refused ? Failed(result) : Succeeded(result);
    return times;
}

void RunShapeRows()
{
    for (const Shape& shape : kShapes) {
        if (shape.benchSize == shape.probeSize)
            continue;
        const std::string small = shape.make(shape.benchSize);
        const std::string large = shape.make(shape.benchSize * 4);
        Turns load;
        Turns release;
        Turns whole;
        bool asExpected = true;
        for (int run = 0; run < kRuns; ++run) {
            if (shape.prepare)
                shape.prepare(shape.benchSize);
            const ShapeTimes smallTimes = LoadAndRelease(shape, small);
            if (shape.prepare)
                shape.prepare(shape.benchSize * 4);
            const ShapeTimes largeTimes = LoadAndRelease(shape, large);
            load.Add(smallTimes.load, largeTimes.load);
            release.Add(smallTimes.release, largeTimes.release);
            whole.Add(smallTimes.load + smallTimes.release, largeTimes.load + largeTimes.release);
            asExpected = asExpected && smallTimes.asExpected && largeTimes.asExpected;
        }
        const double loadRatio = load.Ratio();
        const double releaseRatio = release.Ratio();
        const double wholeRatio = whole.Ratio();
        std::printf("%s: %d and %d %s: load %.3f s, %.3f s, ratio %.2f; release %.3f s, %.3f s, ratio %.2f; "
                    "both, ratio %.2f (load and both at or below 5)%s\n",
                    shape.name, shape.benchSize, shape.benchSize * 4, shape.what, load.FastestSmall(),
                    load.FastestLarge(), loadRatio, release.FastestSmall(), release.FastestLarge(), releaseRatio,
                    wholeRatio, asExpected ? "" : " -- NOT AS EXPECTED");
        SkinUtils::SetSkinFolderForTesting(WideString());
        Check(asExpected, shape.name);
        Check(loadRatio <= 5.0, shape.name);
        Check(wholeRatio <= 5.0, shape.name);
    }
}

int RunProbe(const char* name, int size)
{
    for (const Shape& shape : kShapes) {
        if (std::strcmp(name, "list") == 0) {
            std::printf("%s: %d %s\n", shape.name, shape.probeSize, shape.what);
            continue;
        }
        if (std::strcmp(name, shape.name) != 0)
            continue;
        if (size <= 0)
            size = shape.probeSize;
        const std::string text = shape.make(size);
        if (shape.prepare)
            shape.prepare(size);
        const double start = ThreadSeconds();
        const ShapeTimes times = LoadAndRelease(shape, text);
        std::printf("%s: %d %s (%zu bytes): load %.3f s, release %.3f s, whole %.3f s%s%s\n", shape.name,
                    size, shape.what, text.size(), times.load, times.release, ThreadSeconds() - start,
                    times.error.empty() ? "" : "; ", times.error.c_str());
        if (!times.asExpected)
            std::printf("  NOT AS EXPECTED\n");
        return times.asExpected ? 0 : 1;
    }
    if (std::strcmp(name, "list") == 0)
        return 0;
    std::printf("no shape named %s\n", name);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--shape") == 0)
        return RunProbe(argv[2], argc == 4 ? std::atoi(argv[3]) : 0);

    // The heap stays with the program between runs: freed memory is neither
    // given back to the system nor taken in separate mappings. Otherwise
    // every run pays the system's page faults for memory it had a run
    // before, a cost that on a virtual machine varies from run to run far
    // more than the loaders' own work does.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);

    const Turns looks = LooksSeconds(SizeOrder::Growing);
    const double looksRatio = looks.Ratio();
    std::printf("looks: 10,000 in %.3f s, 40,000 in %.3f s, ratio %.2f (must stay at or below 5)\n",
                looks.FastestSmall(), looks.FastestLarge(), looksRatio);
    Check(looksRatio <= 5.0, "the looks' ratio");
    const Turns scattered = LooksSeconds(SizeOrder::Scattered);
    std::printf("looks, sizes in scattered order: 10,000 in %.3f s, 40,000 in %.3f s, ratio %.2f (no limit)\n",
                scattered.FastestSmall(), scattered.FastestLarge(), scattered.Ratio());

    const Turns xml = XmlTextSeconds();
    const double xmlRatio = xml.Ratio();
    std::printf("XML text: 1 MiB in %.3f s, 4 MiB in %.3f s, ratio %.2f (must stay at or below 5)\n",
                xml.FastestSmall(), xml.FastestLarge(), xmlRatio);
    Check(xmlRatio <= 5.0, "the XML text's ratio");

    RunShapeRows();

    RunHostileCases();

    return gFailed ? 1 : 0;
}
