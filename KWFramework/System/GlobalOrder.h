#pragma once

namespace KW {

// The places of the process-wide objects in the order of their making. At
// process exit they are destroyed from the highest place to the lowest, so
// every object outlives the ones placed after it: the notification locks and
// the notification pool outlive the singletons that post notifications while
// they stop. The gaps leave room for objects added later.
namespace GlobalOrder {

// Locks.
inline constexpr int NotificationLock = 100;
inline constexpr int NotificationQueueLock = 110;
inline constexpr int RectListPoolLock = 120;

// The debug log, kept until nearly the end so that teardown can still log.
inline constexpr int DebugLog = 200;

// Reuse pools of records, one per record type.
inline constexpr int MidiCaptureDataPool = 300;
inline constexpr int ConditionsParamPool = 310;
inline constexpr int MenuActivationParamPool = 320;
inline constexpr int MouseButtonParamPool = 330;
inline constexpr int MouseWheelParamPool = 340;
inline constexpr int PointWithModifiersParamPool = 350;
inline constexpr int ValueParamPool = 360;
inline constexpr int ThreadPoolWorkerParamsPool = 370;
inline constexpr int RectListNodePool = 380;

// Containers that start empty.
inline constexpr int NotificationPool = 400;
inline constexpr int EmptyContainers = 410;

// Objects made with a default value, and constant texts.
inline constexpr int DefaultObjects = 500;
inline constexpr int ConstantTexts = 600;

// Singleton holders: released first at exit.
inline constexpr int NotificationCenterManager = 700;
inline constexpr int PostingReceiver = 710;
inline constexpr int MidiComm = 720;

} // namespace GlobalOrder

} // namespace KW
