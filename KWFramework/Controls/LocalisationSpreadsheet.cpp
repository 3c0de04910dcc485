/*
 * Both functions fail at once with E_FAIL and the error text "not built", using neither the
 * description nor the path.
 */
#include "KWFramework/Controls/LocalisationSpreadsheet.h"

#include "KWFramework/ControlBase/LApplicationDescriptor.h"

namespace KW {

KWRESULT ExportLocalisationSpreadsheet(const RCPtr<LApplicationDescriptor>&, const WideString&, WideString& error)
{
    error = u"not built";
    return E_FAIL;
}

KWRESULT ImportLocalisationSpreadsheet(const RCPtr<LApplicationDescriptor>&, const WideString&, bool& changed,
                                       WideString& error)
{
    // Written on failure too, so the caller's flag has a definite value.
    changed = false;
    error = u"not built";
    return E_FAIL;
}

} // namespace KW
