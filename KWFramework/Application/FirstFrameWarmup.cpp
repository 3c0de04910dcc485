#include "KWFramework/Application/FirstFrameWarmup.h"

#include "KWFramework/Application/StartupValues.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"
#include "Platform/Graphics/StartupWarmup.h"
#include "Platform/Window/VideoSystem.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace KW {
namespace {

// A skin holds a few dozen controls; a description that holds far more
// only gets fewer fonts made ahead.
constexpr std::size_t kMostDescriptorsVisited = 4096;
constexpr std::size_t kMostFontsAhead = 16;

using FontKey = std::tuple<std::string, double, std::int32_t>;

// As the renderer names a family to the font system: UTF-8, ending at the
// first NUL.
std::string Utf8Text(const WideString& family)
{
    const std::u16string_view view = family.GetView();
    const std::size_t end = std::min(view.find(u'\0'), view.size());
    NarrowString narrow;
    ConvertWideToUtf8(narrow, family.GetText(), static_cast<std::int32_t>(end));
    return std::string(narrow.GetText(), narrow.GetLength());
}

void CollectFonts(const LControlDescriptor* descriptor, float scale, std::set<const LControlDescriptor*>& visited,
                  std::set<FontKey>& fonts)
{
    if (descriptor == nullptr || visited.size() >= kMostDescriptorsVisited || !visited.insert(descriptor).second)
        return;
    // Only fonts named whole: the others depend on the control's parent.
    if (const RCPtr<LFontDescriptor>& font = descriptor->GetFont(); font && !font->IsSizeRelative() &&
                                                                      font->GetSize() >= 1.0f &&
                                                                      !font->GetFamily().IsEmpty() &&
                                                                      font->GetStyle() >= 0 &&
                                                                      fonts.size() < kMostFontsAhead) {
        const float points = font->GetSize() * scale;
        fonts.emplace(Utf8Text(font->GetFamily()), static_cast<double>(points), font->GetStyle());
    }
    const RCPtr<LSkinDescriptor>& skin = descriptor->GetSkin();
    const RCPtr<SubControlList> children = skin ? skin->GetSubControls() : RCPtr<SubControlList>();
    if (!children)
        return;
    for (std::uint32_t i = 0; i < children->GetCount(); ++i)
        CollectFonts(children->GetAt(i).Get(), scale, visited, fonts);
}

} // namespace

void StartFirstFrameWarmup()
{
    Platform::VideoSystem::PrepareProcess(Utf8Text(WideString(GetWindowClassName())));
    Platform::StartupWarmup::Start(LBitmap::MakeEmbeddedImageDecoders());
}

void ReleaseFirstFrameFonts(const LControlFactory* factory, float scale)
{
    std::set<FontKey> keys;
    if (factory != nullptr) {
        if (const RCPtr<LAppSkin> skin = factory->GetCurrentSkin()) {
            std::set<const LControlDescriptor*> visited;
            const auto& descriptors = skin->GetControlDescriptors();
            for (std::uint32_t i = 0; i < descriptors.GetCount(); ++i)
                CollectFonts(descriptors.GetAt(i).Get(), scale, visited, keys);
        }
    }
    // The renderer keeps one font for pixel measures and one for points,
    // each made on its own: each is made twice.
    std::vector<Platform::StartupWarmup::Font> fonts;
    for (const auto& [family, points, style] : keys) {
        fonts.push_back({family, points, style});
        fonts.push_back({family, points, style});
    }
    Platform::StartupWarmup::ReleaseFonts(std::move(fonts));
}

} // namespace KW
