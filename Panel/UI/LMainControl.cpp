#include "Panel/UI/LMainControl.h"

#include "Panel/Engine/LUpdateEngineInterface.h"
#include "Panel/Engine/LUpdateProcessor.h"

namespace KW {

namespace {

LUpdateProcessor* gProcessor = nullptr;

} // namespace

void LMainControl::SetUpdateProcessor(LUpdateProcessor* processor) { gProcessor = processor; }

bool LMainControl::CanClose()
{
    const RCPtr<LUpdateEngineInterface> engine = gProcessor ? gProcessor->GetEngine() : RCPtr<LUpdateEngineInterface>();
    return !engine || engine->GetUpdateResult(false) != UpdateResult::Running;
}

} // namespace KW
