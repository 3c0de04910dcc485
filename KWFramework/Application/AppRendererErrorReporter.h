#pragma once

#include "KWFramework/Renderer/RendererServices.h"

namespace KW {

// What the renderers report through while the application object lives:
// texts by id from the application's string table (empty when it lacks
// one), shown in the application's warning message box. GUI thread only.
class AppRendererErrorReporter : public RendererErrorReporter {
public:
    AppRendererErrorReporter() { SetRendererErrorReporter(this); }
    ~AppRendererErrorReporter() override { SetRendererErrorReporter(nullptr); }
    AppRendererErrorReporter(const AppRendererErrorReporter&) = delete;
    AppRendererErrorReporter& operator=(const AppRendererErrorReporter&) = delete;

    WideString GetText(const WideString& id) override;
    void Show(const WideString& text, const WideString& caption) override;
};

} // namespace KW
