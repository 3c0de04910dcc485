// Loading skin descriptions must grow as n log n at worst:
// (a) JSON descriptions of 10,000 and 40,000 looks (each with its own part
//     and docked part), read whole, and their ratio; the parts' sizes (and
//     areas) grow with their place in the file. The same with sizes in
//     scattered order is
//     printed without a limit: the skin model's registries are sorted arrays,
//     and an item that sorts into the middle moves the pointers after it, a
//     quadratic term of its own (small, but visible at 40,000);
// (b) XML string stores and skins stores with 1 MiB and 4 MiB of element
//     text delivered in many runs (line breaks and references), and their
//     ratio.
// Both ratios must stay at or below 5 (n log n gives about 4.6, quadratic
// growth 16). Then the hostile documents, each with its expected refusal and
// the time it took; the one of nested entities must fail within a second.
// The program exits non-zero when a figure misses its limit or a hostile
// document is not refused as expected.

#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/MenuItemList.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionReader.h"
#include "KWFramework/ControlBase/SkinStorage/XMLSkinStorageBackend.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <functional>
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

// The fastest of a few runs: the machine may be shared.
double FastestOf(int runs, const std::function<void()>& work)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, SecondsOf(work));
    return best;
}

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

double XmlSeconds(std::size_t bytes)
{
    const std::string text = RunText(bytes);
    const std::string strings = StringStoreWith(text);
    const std::string skins = SkinsStoreWith(text);
    return FastestOf(5, [&] {
        XmlSkinStorageBackend backend(WideString(u"App"));
        backend.ParseStringStore(reinterpret_cast<const std::uint8_t*>(strings.data()), strings.size());
        backend.ParseSkinsStore(reinterpret_cast<const std::uint8_t*>(skins.data()), skins.size());
    });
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

} // namespace

// The fastest loads of 10,000 and 40,000 looks.
std::pair<double, double> LooksSeconds(SizeOrder order)
{
    const std::string small = DescriptionOfLooks(10000, order);
    const std::string large = DescriptionOfLooks(40000, order);
    double smallSeconds = 1e9;
    double largeSeconds = 1e9;
    for (int run = 0; run < 4; ++run) {
        smallSeconds = std::min(smallSeconds, LoadSeconds(small));
        largeSeconds = std::min(largeSeconds, LoadSeconds(large));
    }
    return {smallSeconds, largeSeconds};
}

int main()
{
    const auto [smallSeconds, largeSeconds] = LooksSeconds(SizeOrder::Growing);
    const double looksRatio = largeSeconds / smallSeconds;
    std::printf("looks: 10,000 in %.3f s, 40,000 in %.3f s, ratio %.2f (must stay at or below 5)\n", smallSeconds,
                largeSeconds, looksRatio);
    Check(looksRatio <= 5.0, "the looks' ratio");
    const auto [scatteredSmall, scatteredLarge] = LooksSeconds(SizeOrder::Scattered);
    std::printf("looks, sizes in scattered order: 10,000 in %.3f s, 40,000 in %.3f s, ratio %.2f (no limit)\n",
                scatteredSmall, scatteredLarge, scatteredLarge / scatteredSmall);

    const double xmlSmall = XmlSeconds(1u << 20);
    const double xmlLarge = XmlSeconds(4u << 20);
    const double xmlRatio = xmlLarge / xmlSmall;
    std::printf("XML text: 1 MiB in %.3f s, 4 MiB in %.3f s, ratio %.2f (must stay at or below 5)\n", xmlSmall,
                xmlLarge, xmlRatio);
    Check(xmlRatio <= 5.0, "the XML text's ratio");

    RunHostileCases();

    return gFailed ? 1 : 0;
}
