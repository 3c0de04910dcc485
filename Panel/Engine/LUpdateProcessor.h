#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

class LUpdateEngineInterface;

// The application's owner of the update engine. Initialize prepares the
// engine (driver check, firmware file, device definition, first scan) and
// applies the command-line switches: it can start or request the update
// without a window, wait for it, or report the device's mode as the process
// exit code. Everything runs on the GUI thread.
//
// Switches are separate arguments. A flag is an argument equal to its name,
// ignoring case; a value switch is an argument that begins with its name
// (ignoring case) and the rest of that argument, in its own letter case, is
// the value, blanks and all.
class LUpdateProcessor : public virtual LRefCountedObject {
public:
    // Exit codes besides those of "-RETURN_UPDATE_MODE_STATUS" (1 to 5).
    static constexpr std::int32_t kExitSilentUpdateFailed = 6;
    static constexpr std::int32_t kExitStartupFailed = 7;
    static constexpr std::uint32_t kSilentWaitMs = 600000;

    LUpdateProcessor();
    // Stops a running update at its next packet and waits for the worker.
    ~LUpdateProcessor() override;

    // 0 (or the engine's non-negative result) to go on to the window;
    // KW_E_QUIT to quit at once. The arguments of the first call are kept.
    // A failed engine initialisation is thrown as a failed-result exception.
    KWRESULT Initialize(const StringArray& arguments);
    KWRESULT Reinitialize();

    bool GetAllowDowngrade() const { return mAllowDowngrade; }
    // 0 when the flag changed, 1 when it already had that value.
    KWRESULT SetAllowDowngrade(bool allow);

    const RCPtr<LUpdateEngineInterface>& GetEngine() const { return mEngine; }

    // The switch's value (empty for a flag) when an argument names it.
    static bool FindSwitch(const StringArray& arguments, const char16_t* name, WideString& value);

    static WideString GetDeviceFamilyName();

private:
    bool HasSwitch(const char16_t* name) const;
    void SetFirmwareFileFromCommandLine();
    void SetupDeviceDefinitions();
    void SetUpdateModeStatusExitCode();
    KWRESULT ApplyUpdateSwitches();

    StringArray mArguments;
    bool mArgumentsStored = false;
    RCPtr<LUpdateEngineInterface> mEngine;
    bool mAllowDowngrade = false;
};

} // namespace KW
