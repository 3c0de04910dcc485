/*
 * Keeps one unlocked, process-wide raw pointer; setting a source replaces the previous one without
 * releasing it.
 */
#include "KWFramework/ControlBase/ISkinItemSource.h"

namespace KW {

namespace {

ISkinItemSource* gCurrentSkinItemSource = nullptr;

} // namespace

void SetCurrentSkinItemSource(ISkinItemSource* source)
{
    gCurrentSkinItemSource = source;
}

ISkinItemSource* GetCurrentSkinItemSource()
{
    return gCurrentSkinItemSource;
}

} // namespace KW
