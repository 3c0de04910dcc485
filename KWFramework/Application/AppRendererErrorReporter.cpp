/*
 * Passes both calls on to the global application object and tests it for null each time, so a
 * report made without an application yields an empty text or shows nothing.
 */
#include "KWFramework/Application/AppRendererErrorReporter.h"

#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/ControlBase/LStringTable.h"

namespace KW {

WideString AppRendererErrorReporter::GetText(const WideString& id)
{
    WideString text;
    if (gFrameworkApp != nullptr)
        if (const RCPtr<LStringTable>& table = gFrameworkApp->GetStringTable())
            table->GetString(id, text);
    return text;
}

void AppRendererErrorReporter::Show(const WideString& text, const WideString& caption)
{
    // The warning icon, an OK button.
    constexpr std::uint32_t kWarning = 0x30;
    if (gFrameworkApp != nullptr)
        gFrameworkApp->ShowMessageBox(text, caption, kWarning);
}

} // namespace KW
