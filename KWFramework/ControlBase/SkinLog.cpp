/*
 * Keeps a set of the text and name pairs already reported, copied as strings so that pairs compare
 * by content, and writes a new pair to the debug log.
 */
#include "KWFramework/ControlBase/SkinLog.h"

#include "KWFramework/System/DebugLog.h"

#include <set>
#include <string>
#include <utility>

namespace KW {

void LogSkinProblemOnce(const char* what, const WideString& name)
{
    static std::set<std::pair<std::string, std::u16string>> reported;
    std::u16string key(name.GetView());
    if (!reported.emplace(what, key).second)
        return;
    const NarrowString narrow = name.ToNarrow();
    DebugLog::GetInstance().GetNarrowStream() << what << ": " << narrow.GetText() << std::endl;
}

} // namespace KW
