#pragma once

// The notifications the update engine posts into the application's queue.
namespace KW {

inline constexpr const char16_t* kNidDeviceStateChange = u"NID_DEVICE_STATE_CHANGE";
inline constexpr const char16_t* kNidFirmwareFileStateChange = u"NID_FIRMWARE_FILE_STATE_CHANGE";
inline constexpr const char16_t* kNidFoundDeviceListChange = u"NID_FOUND_DEVICE_LIST_CHANGE";
inline constexpr const char16_t* kNidFirmwareUpdateProgress = u"NID_FIRMWARE_UPDATE_PROGRESS";
inline constexpr const char16_t* kNidFirmwareUpdateCompleted = u"NID_FIRMWARE_UPDATE_COMPLETED";

} // namespace KW
