/*
 * Loads a PNG from an embedded resource or a file, decodes it, and hands the premultiplied pixels
 * to the screen object. Each failure returns before that last step, so the image already set
 * stays.
 */
#include "KWFramework/Application/SplashWindow.h"

#include "Platform/Graphics/PngDecoder.h"
#include "Platform/System/EmbeddedResources.h"
#include "Platform/Window/InputCodes.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace KW {

bool SplashWindow::SetImage(const WideString& path)
{
    const std::string text = Platform::Utf16ToUtf8(std::u16string_view(path.GetText()));
    std::vector<char> bytes;
    if (text.rfind("::", 0) == 0) {
        // The name after "::" is turned into the resource's spelling: "::Logo.png" is looked up as
        // "LOGO_PNG".
        WideString name = WideString(path.GetText() + 2).ToUpper();
        name.ReplaceAnyOf(u". ", u'_');
        const Platform::EmbeddedResource* resource =
            Platform::EmbeddedResources::Find("GDIPLUS", name.ToNarrow().GetText());
        if (resource == nullptr)
            return false;
        const auto* data = static_cast<const char*>(static_cast<const void*>(resource->bytes));
        bytes.assign(data, data + resource->size);
    } else {
        std::ifstream file(text, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    const Platform::DecodedImage image = Platform::DecodePng(bytes.data(), bytes.size());
    if (image.IsNull())
        return false;
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    std::vector<std::uint32_t> pixels(count);
    // The splash draws premultiplied pixels over black.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t argb = image.pixels[i];
        const std::uint32_t alpha = argb >> 24;
        // Adding 127 rounds to the nearest value: channel 201 at alpha 128 gives 25855 / 255 =
        // 101, where plain division gives 100. The result never exceeds alpha, so it fits its
        // eight bits.
        auto scale = [alpha](std::uint32_t channel) { return (channel * alpha + 127) / 255; };
        pixels[i] = (alpha << 24) | (scale((argb >> 16) & 0xFF) << 16) | (scale((argb >> 8) & 0xFF) << 8) |
                    scale(argb & 0xFF);
    }
    mScreen.SetImage(std::move(pixels), image.width, image.height);
    return true;
}

} // namespace KW
